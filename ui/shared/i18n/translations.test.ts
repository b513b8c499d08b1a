import { describe, expect, it } from 'vitest';
import keyList from './keys.json';
import { TRANSLATIONS } from './translations';
import { translate } from './i18n';

type Tree = { [name: string]: unknown };

// Full keys in document order, with every leaf that is not a text reported.
function flatten(node: Tree, prefix = ''): { keys: string[]; nonText: string[] } {
  const keys: string[] = [];
  const nonText: string[] = [];
  for (const [name, value] of Object.entries(node)) {
    const key = prefix + name;
    if (typeof value === 'string') keys.push(key);
    else if (typeof value === 'object' && value !== null && !Array.isArray(value)) {
      const inner = flatten(value as Tree, key + '.');
      keys.push(...inner.keys);
      nonText.push(...inner.nonText);
    } else nonText.push(key);
  }
  return { keys, nonText };
}

const placeholders = (text: string) => (text.match(/\$?\{[A-Za-z0-9_]+\}/g) ?? []).sort();
const languages = ['en', 'nb'] as const;
const namespacesOf = (keys: string[]) => [...new Set(keys.map((k) => k.split('.')[0]))];

describe('dictionary against the key list', () => {
  it('has exactly the two languages', () => {
    expect(Object.keys(TRANSLATIONS)).toEqual(['en', 'nb']);
  });

  it('key list holds 1,481 distinct keys in 48 namespaces', () => {
    expect(keyList).toHaveLength(1481);
    expect(new Set(keyList).size).toBe(1481);
    expect(namespacesOf(keyList)).toHaveLength(48);
  });

  it.each(languages)('%s matches the key list exactly, in order, with text leaves only', (lang) => {
    const { keys, nonText } = flatten(TRANSLATIONS[lang] as unknown as Tree);
    expect(nonText).toEqual([]);
    expect(keys).toEqual(keyList);
    expect(Object.keys(TRANSLATIONS[lang])).toEqual(namespacesOf(keyList));
  });

  it.each(languages)('%s has no empty text and no text equal to its key', (lang) => {
    const bad = keyList.filter((key) => {
      const text = translate(lang, key);
      return text.trim() === '' || text === key;
    });
    expect(bad).toEqual([]);
  });

  it('every key uses the same placeholders in both languages, each at most once', () => {
    const mismatched = keyList.filter(
      (key) => placeholders(translate('en', key)).join() !== placeholders(translate('nb', key)).join(),
    );
    expect(mismatched).toEqual([]);
    const repeated = keyList.filter((key) => {
      const found = placeholders(translate('en', key));
      return new Set(found).size !== found.length;
    });
    expect(repeated).toEqual([]);
  });
});

// Texts that other code and documents rely on word for word.
const FIXED_TEXTS: [key: string, en: string, nb: string][] = [
  ['chat.saveResponseSaving', 'Saving response to ${path}…', 'Lagrer svaret til ${path}…'],
  ['chat.saveResponseOk', 'Response saved to ${path}', 'Svaret lagret til ${path}'],
  ['chat.saveResponseErr', 'Could not save response: ${error}', 'Kunne ikke lagre svaret: ${error}'],
  ['chat.recallTurnLabel', 'from turn {n}', 'fra tur {n}'],
  ['chat.recallMissingSnippets', '{missing} of {total} memories are internal references without stored text.', '{missing} av {total} minner er interne pekere uten lagret tekst.'],
  ['chat.modelDisabledNoKey', 'Add a {provider} API key in Settings to use this model.', 'Legg inn en {provider} API-nøkkel i Innstillinger for å bruke denne modellen.'],
  ['greenAi.heroEquivCar', 'That is {n} car kilometres not driven', 'Det er {n} kilometer bilkjøring spart'],
  ['greenAi.heroEquivPhone', 'Or {n} smartphones charged', 'Eller {n} mobiltelefoner ladet'],
  ['greenAi.personalSubtitle', '{tokens} tokens compressed across {chats} conversations', '{tokens} tokens komprimert i {chats} samtaler'],
  ['greenAi.equivCarYears', '{n} cars off the road for one year', '{n} biler fjernet fra veien i ett år'],
  ['greenAi.equivHomes', '{n} homes powered for a month', '{n} norske hjem strømforsynt i én måned'],
  ['greenAi.equivFlights', '{n} flights between Oslo and Bergen', '{n} flyturer mellom Oslo og Bergen'],
  ['greenAi.equivShowers', '{n} showers (8 minutes each)', '{n} dusjer (8 minutter hver)'],
  ['greenAi.equivBottles', '{n} half-litre bottles of water', '{n} halvliter-flasker vann'],
  ['greenAi.equivEvCharges', '{n} electric-car full charges', '{n} fulle elbil-ladninger'],
  ['greenAi.reduction', '{pct}% reduction', '{pct}% reduksjon'],
  ['greenAi.methodCompression', 'ORVEX compression: {pct}% — measured average across Quorlan production traffic', 'ORVEX-komprimering: {pct}% — målt gjennomsnitt fra Quorlan-produksjonstrafikk'],
  ['providers.filteredBy', 'Filtered by ${label}', 'Filtrert på ${label}'],
  ['providers.detailKeyHeader', 'Your API key for ${provider}', 'Din API-nøkkel for ${provider}'],
  ['providers.lastTested', 'Last tested ${time}', 'Sist testet ${time}'],
  ['providers.createdAt', 'Created ${time}', 'Opprettet ${time}'],
  ['providers.noKeyYet', 'No key on file for ${provider} yet. Paste one below to enable BYOK.', 'Ingen nøkkel registrert for ${provider} ennå. Lim inn en under for å aktivere BYOK.'],
  ['providers.balanceLastChecked', 'Checked ${time}', 'Sjekket ${time}'],
  ['myApiKeys.detectOk', '✓ Provider detected: ${provider}', '✓ Leverandør gjenkjent: ${provider}'],
  ['myApiKeys.deleteConfirm', 'Delete your ${provider} key? This cannot be undone.', 'Slette ${provider}-nøkkelen? Dette kan ikke angres.'],
  ['profile.wipe.statusDone', 'Done. Deleted: {conversations} conversations, {messages} messages, {knowledgeDocs} knowledge docs, {labResults} lab rows, {analyticsEvents} analytics events, {auditEvents} audit rows.', 'Ferdig. Slettet: {conversations} samtaler, {messages} meldinger, {knowledgeDocs} kunnskaps-doc, {labResults} lab-rader, {analyticsEvents} analytics-events, {auditEvents} audit-rader.'],
  ['outbox.pendingCount', '{n} sync pending', '{n} venter på sync'],
  ['outbox.failedCount', '{n} sync failed', '{n} sync feilet'],
  ['knowledge.uploadPartial', '{ok} uploaded, {fail} failed:', '{ok} lastet opp, {fail} feilet:'],
  ['knowledge.tokensPinnedTotal', '~${tokens} tokens pinned (${count})', '~${tokens} tokens festet (${count})'],
  ['knowledge.tokensAllTotal', '~${tokens} tokens total (${count})', '~${tokens} tokens totalt (${count})'],
  ['scalingProof.plateauReached', 'Plateau reached at message {n}', 'Platå nådd ved melding {n}'],
  ['updates.bannerTitle', 'New version {version} available', 'Ny versjon {version} tilgjengelig'],
  ['updates.readyMessage', 'Update {version} ready — installs automatically on restart', 'Oppdatering {version} klar — installeres automatisk ved omstart'],
  ['billing.suspension.newWarnBody', 'New accounts are suspended when unpaid charges reach ${amount} or {days} days, whichever comes first.', 'Nye kontoer suspenderes når ubetalt saldo når ${amount} eller {days} dager, det som kommer først.'],
  ['billing.suspension.estWarnBody', 'Unpaid charges have reached ${amount}. Settle within {days} days to avoid suspension.', 'Ubetalt saldo har nådd ${amount}. Gjør opp innen {days} dager for å unngå suspensjon.'],
  ['billing.autoTopup.desc', 'When your balance drops below ${trigger}, we automatically buy ${amount} of credits.', 'Når saldoen faller under ${trigger}, kjøper vi automatisk kreditter for ${amount}.'],
  ['billing.refund.confirmBody', 'This refunds ${amount} via Stripe to your original payment method. Takes 5–10 business days.', 'Dette refunderer ${amount} via Stripe til din opprinnelige betalingsmåte. Tar 5–10 virkedager.'],
  ['buyCredits.minWarn', 'Minimum ${amount}', 'Minimum ${amount}'],
  ['buyCredits.maxWarn', 'Maximum ${amount} per top-up', 'Maks ${amount} per påfyll'],
  ['buyCredits.loseBonusWarning', 'Your free signup bonus ({amount}) stays — it is used up first, then your purchased credits. Purchased credits are refundable; bonus is not.', 'Gratisbonusen din ({amount}) beholdes — den brukes opp først, deretter kjøpte kreditter. Kjøpte kreditter kan refunderes; bonus refunderes ikke.'],
  ['rateLimit.body', 'You hit your tier rate limit. Try again in {seconds}s.', 'Du har nådd ratebegrensningen for ditt nivå. Prøv igjen om {seconds} sekunder.'],
  ['rateLimit.tierInfo', 'Your current tier allows {limit} requests per minute.', 'Ditt nivå tillater {limit} forespørsler per minutt.'],
  ['welcome.backWithName', 'Welcome back, {name}', 'Velkommen tilbake, {name}'],
  ['welcome.balance', 'Balance: {amount}', 'Saldo: {amount}'],
  ['chatErrors.streamConnectionLost', 'Connection to the Vanto service was lost. Please try again in a moment.', 'Tilkoblingen til Vanto-tjenesten ble brutt. Prøv igjen om litt.'],
  ['chatErrors.streamTimeout', 'The model took longer than 2 minutes to respond. The request was cancelled — please try again.', 'Modellen brukte mer enn 2 minutter på å svare. Forespørselen ble avbrutt — prøv igjen.'],
];

describe('fixed texts', () => {
  it.each(FIXED_TEXTS)('%s', (key, en, nb) => {
    expect(translate('en', key)).toBe(en);
    expect(translate('nb', key)).toBe(nb);
  });

  it('the plan notice begins with its fixed sentence and adds one more', () => {
    const key = 'chat.modelDisabledNotAllowedForCustomerType';
    const cases = [
      ['en', 'This model is not included in your current plan ({filteredBy}).'],
      ['nb', 'Denne modellen inngår ikke i din plan ({filteredBy}).'],
    ] as const;
    for (const [lang, start] of cases) {
      const text = translate(lang, key);
      expect(text.startsWith(start + ' ')).toBe(true);
      expect(text.slice(start.length).trim()).toMatch(/^[^.!?]+[.!?]$/);
    }
  });

  it('filling placeholders leaves the rest of the text unchanged', () => {
    const fill = (text: string, values: Record<string, string>) =>
      Object.entries(values).reduce((acc, [name, value]) => acc.replace(name, value), text);
    expect(fill(translate('en', 'rateLimit.body'), { '{seconds}': '30' })).toBe(
      'You hit your tier rate limit. Try again in 30s.',
    );
    expect(fill(translate('nb', 'rateLimit.body'), { '{seconds}': '30' })).toBe(
      'Du har nådd ratebegrensningen for ditt nivå. Prøv igjen om 30 sekunder.',
    );
    for (const lang of languages) {
      const text = fill(translate(lang, 'billing.autoTopup.desc'), { '${trigger}': '5.00', '${amount}': '20.00' });
      expect(text).not.toContain('$');
      expect(text).toContain('5.00');
      expect(text).toContain('20.00');
    }
  });
});
