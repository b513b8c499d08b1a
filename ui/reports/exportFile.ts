// The one way a report or log leaves the app: built, placed by the user in
// the native save dialog, written by the host, recorded in the audit log.
import { useCallback, useState } from 'react';
import { saveDialog, writeBinaryFile, writeTextFile, type FileFilter } from '../bridge/host';
import { logAuditEvent } from '../data/audit/auditService';
import { utcDate } from '../data/billing/dashboardSnapshot';

export interface ExportJob {
  /** The default file name; "{date}" becomes today's UTC date. */
  fileName: string;
  filter: FileFilter;
  contents: () => Promise<Uint8Array | string> | Uint8Array | string;
  action: string;
  details?: string;
}

export const PDF_FILTER: FileFilter = { name: 'PDF', extensions: ['pdf'] };
export const CSV_FILTER: FileFilter = { name: 'CSV', extensions: ['csv'] };
export const XBRL_FILTER: FileFilter = { name: 'XBRL', extensions: ['xbrl', 'xml'] };

export const errorMessage = (e: unknown) => (typeof e === 'string' ? e : e instanceof Error ? e.message : String(e));

/** Answers the written path, or null when the dialog was cancelled. */
export async function exportFile(job: ExportJob): Promise<string | null> {
  const contents = await job.contents();
  const path = await saveDialog({ defaultPath: job.fileName.replace('{date}', utcDate(new Date())), filters: [job.filter] });
  if (path === null) return null;
  if (typeof contents === 'string') await writeTextFile(path, contents);
  else await writeBinaryFile(path, contents);
  void logAuditEvent('export', job.action, job.details);
  return path;
}

export interface ExportState {
  running: boolean;
  savedPath: string | null;
  error: string | null;
}

export function useExport(): ExportState & { run: (job: ExportJob) => Promise<void> } {
  const [state, setState] = useState<ExportState>({ running: false, savedPath: null, error: null });
  const run = useCallback(async (job: ExportJob) => {
    setState({ running: true, savedPath: null, error: null });
    try {
      const path = await exportFile(job);
      setState({ running: false, savedPath: path, error: null });
    } catch (e) {
      setState({ running: false, savedPath: null, error: errorMessage(e) });
    }
  }, []);
  return { ...state, run };
}
