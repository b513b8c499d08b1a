// Administrators' tools: endpoint probes, the mirror report, the sync
// diagnostics and the reset of this device's data. Support reads Norwegian,
// so the tools' own texts are Norwegian in both languages.
import { useState } from 'react';
import { confirmQuestion } from '../../bridge/chatCommands';
import { saveDialog, writeTextFile } from '../../bridge/host';
import { wipeAllUserData, type WipeCounts } from '../../data/access/wipe';
import { fetchProfile, probeKeyEndpoint, probeProfileEndpoint, type KeyProbeResult, type ProfileProbeResult } from '../../data/auth/profile';
import { useSettingsStore } from '../../data/settings/settingsStore';
import { fill, useI18n } from '../../shared/i18n/i18n';
import { buttonClass, dangerButtonClass, mutedClass } from '../ui';
import { buildMirrorReport } from './mirrorReport';
import { formatSyncDiagnostics, runSyncDiagnostics, syncSummaryLine } from './syncDiagnostics';

interface Probes {
  key: KeyProbeResult | null;
  profile: ProfileProbeResult | null;
}

const quoted = (v: string | null | undefined) => `"${v ?? ''}"`;

/** The probes as the clipboard gets them. */
export function probeCopyText({ key, profile }: Probes): string {
  const lines = ['=== VANTO-KEY ENDPOINT ==='];
  if (key) {
    lines.push(`URL:   ${key.url}`, `Token: ${key.hasToken ? 'present' : 'MISSING'}`, `Status: ${key.status}`);
    if (key.error) lines.push(`Error: ${key.error}`);
    lines.push(`Parsed: ${key.parsedVantoKeyPrefix ?? '(none)'}`, `Body:   ${key.bodyPreview ?? ''}`);
  } else lines.push('(not probed)');
  lines.push('', '=== /api/me ENDPOINT ===');
  if (profile) {
    lines.push(`URL:    ${profile.url}`, `Token:  ${profile.hasToken ? 'present' : 'MISSING'}`, `Status: ${profile.status}`);
    if (profile.error) lines.push(`Error: ${profile.error}`);
    lines.push(
      `Keys:   ${(profile.topLevelKeys ?? []).join(', ')}`,
      `AgentId:   ${quoted(profile.agentIdFound)}`,
      `AgentCode: ${quoted(profile.agentCodeFound)}`,
      `Body:      ${profile.bodyPreview ?? ''}`,
    );
  } else lines.push('(not probed)');
  return lines.join('\n');
}

export function wipeDoneText(template: string, counts: WipeCounts): string {
  let text = template;
  for (const [name, n] of Object.entries(counts)) text = fill(text, `{${name}}`, String(n));
  return text;
}

async function copy(text: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(text);
  } catch (e) {
    console.warn('[debug] clipboard write failed:', e);
  }
}

const boxClass = 'mt-2 whitespace-pre-wrap break-all rounded-lg bg-vanto-light-surface p-3 font-mono text-xs dark:bg-vanto-dark-bg';

function ProbeBox({ title, lines }: { title: string; lines: [string, string, boolean?][] }) {
  return (
    <div className={boxClass}>
      <p className="mb-1 font-semibold">{title}</p>
      {lines.map(([label, value, danger]) => (
        <p key={label} className={danger ? 'text-vanto-danger' : ''}>
          {label}
          {value}
        </p>
      ))}
    </div>
  );
}

export function DiagnosticsPanel({ resetUserStores }: { resetUserStores?: () => void }) {
  const { t } = useI18n();
  const [probes, setProbes] = useState<Probes | null>(null);
  const [probing, setProbing] = useState(false);
  const [mirror, setMirror] = useState('');
  const [mirroring, setMirroring] = useState(false);
  const [sync, setSync] = useState<{ summary: string; markdown: string } | null>(null);
  const [syncing, setSyncing] = useState(false);
  const [wipeStatus, setWipeStatus] = useState('');
  const [wiping, setWiping] = useState(false);

  const runProbe = async () => {
    setProbing(true);
    try {
      const [key, profile] = await Promise.all([probeKeyEndpoint(), probeProfileEndpoint()]);
      setProbes({ key, profile });
    } catch (e) {
      console.warn('[debug] probe failed:', e);
    } finally {
      setProbing(false);
    }
  };

  const runMirror = async () => {
    setMirroring(true);
    setMirror(await buildMirrorReport());
    setMirroring(false);
  };

  const runSync = async () => {
    setSyncing(true);
    try {
      const d = await runSyncDiagnostics();
      setSync({ summary: syncSummaryLine(d), markdown: formatSyncDiagnostics(d) });
    } catch (e) {
      setSync({ summary: '', markdown: `Diagnose feilet: ${e instanceof Error ? e.message : String(e)}` });
    } finally {
      setSyncing(false);
    }
  };

  const saveSync = async () => {
    if (!sync) return;
    try {
      const path = await saveDialog({ defaultPath: 'synk-feil-diagnose.md', filters: [{ name: 'Markdown', extensions: ['md'] }] });
      if (path) await writeTextFile(path, sync.markdown);
    } catch (e) {
      console.warn('[syncDiag] save failed:', e);
    }
  };

  const wipe = async () => {
    if (wiping) return;
    setWiping(true);
    try {
      if (!(await confirmQuestion(t('profile.wipe.confirmBody')))) return;
      setWipeStatus(t('profile.wipe.statusDeleting'));
      const counts = await wipeAllUserData();
      resetUserStores?.();
      try {
        const profile = await fetchProfile();
        if (profile) useSettingsStore.getState().setCreditBalance(profile.creditBalance ?? 0);
      } catch {
        // The balance stays as it was.
      }
      setWipeStatus(wipeDoneText(t('profile.wipe.statusDone'), counts));
    } catch (e) {
      // The dictionary's prefix may carry its own colon.
      setWipeStatus(`${t('profile.wipe.statusErrorPrefix').replace(/:\s*$/, '')}: ${e instanceof Error ? e.message : String(e)}`);
    } finally {
      setWiping(false);
    }
  };

  const key = probes?.key;
  const profile = probes?.profile;
  return (
    <div className="mt-3 space-y-4 text-sm" data-testid="diagnostics">
      <div>
        <div className="flex flex-wrap gap-2">
          <button type="button" className={buttonClass} disabled={probing} onClick={() => void runProbe()}>
            {t(probing ? 'profile.debugRunning' : 'profile.debugRunProbe')}
          </button>
          {probes && (
            <button type="button" className={buttonClass} onClick={() => void copy(probeCopyText(probes))}>
              {t('profile.debugCopyResult')}
            </button>
          )}
        </div>
        {key && (
          <ProbeBox
            title="VANTO-key endpoint"
            lines={[
              ['URL: ', key.url],
              ['Token: ', key.hasToken ? 'present' : 'MISSING'],
              ['Status: ', String(key.status)],
              ...(key.error ? [['Error: ', key.error, true] as [string, string, boolean]] : []),
              ['Parsed: ', key.parsedVantoKeyPrefix ?? '(none)'],
              ['Body: ', key.bodyPreview || '(empty)'],
            ]}
          />
        )}
        {profile && (
          <ProbeBox
            title="/api/me endpoint"
            lines={[
              ['URL: ', profile.url],
              ['Token: ', profile.hasToken ? 'present' : 'MISSING'],
              ['Status: ', String(profile.status)],
              ...(profile.error ? [['Error: ', profile.error, true] as [string, string, boolean]] : []),
              ['Keys: ', profile.topLevelKeys?.length ? profile.topLevelKeys.join(', ') : '(none)'],
              ['AgentId: ', quoted(profile.agentIdFound)],
              ['AgentCode: ', quoted(profile.agentCodeFound)],
              ['Body: ', profile.bodyPreview || '(empty)'],
            ]}
          />
        )}
      </div>

      <hr className="border-vanto-light-border dark:border-vanto-dark-border" />
      <div>
        <button type="button" className={buttonClass} disabled={mirroring} onClick={() => void runMirror()}>
          {t(mirroring ? 'profile.mirrorDebug.fetching' : 'profile.mirrorDebug.run')}
        </button>
        {mirror && (
          <>
            <pre className={`${boxClass} max-h-96 overflow-auto`}>{mirror}</pre>
            <button type="button" className={`${buttonClass} mt-2`} onClick={() => void copy(mirror)}>
              Kopier
            </button>
          </>
        )}
      </div>

      <hr className="border-vanto-light-border dark:border-vanto-dark-border" />
      <div>
        <div className="flex flex-wrap items-center gap-3">
          <button type="button" className={buttonClass} disabled={syncing} onClick={() => void runSync()}>
            {syncing ? 'Prober…' : 'Synk-diagnostikk'}
          </button>
          <span className={mutedClass}>Probe alle RO1-endepunkter med nåværende Bearer-token.</span>
        </div>
        {sync && (
          <>
            {sync.summary && <p className="mt-2 font-mono text-xs" data-testid="sync-summary">{sync.summary}</p>}
            <pre className={`${boxClass} max-h-[24rem] overflow-auto`} data-testid="sync-markdown">{sync.markdown}</pre>
            <div className="mt-2 flex gap-2">
              <button type="button" className={buttonClass} onClick={() => void copy(sync.markdown)}>
                Kopier
              </button>
              <button type="button" className={buttonClass} onClick={() => void saveSync()}>
                Lagre som .md
              </button>
            </div>
          </>
        )}
      </div>

      <hr className="border-vanto-light-border dark:border-vanto-dark-border" />
      <div className="flex flex-wrap items-start gap-3">
        <button type="button" className={dangerButtonClass} disabled={wiping} onClick={() => void wipe()}>
          {t('profile.wipe.buttonLabel')}
        </button>
        <p className={`flex-1 ${mutedClass}`}>{t('profile.wipe.helperText')}</p>
        {wipeStatus && <p role="status" className="w-full" data-testid="wipe-status">{wipeStatus}</p>}
      </div>
    </div>
  );
}
