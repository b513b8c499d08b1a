// The lab's built-in catalogue rows, written at every opening of the
// database so that an edited or older row is put back as shipped.
import type { Database } from './database';
import { valueRows } from './placeholders';

export interface LabDefinitionRow {
  id: string;
  sort_order: number;
  category: string;
  runner: string;
  ravivu_command: string | null;
  script_path_key: string | null;
  duration_estimate: string;
  icon: string;
  name_en: string;
  name_nb: string;
  summary_en: string;
  summary_nb: string;
  details_en: string;
  details_nb: string;
  what_it_measures_en: string | null;
  what_it_measures_nb: string | null;
  prerequisites_en: string | null;
  prerequisites_nb: string | null;
}

type Row = Omit<LabDefinitionRow, 'ravivu_command' | 'script_path_key'>;

const ROWS: Row[] = [
  {
    id: 'compression-savings',
    sort_order: 100,
    category: 'compression',
    runner: 'in-app',
    duration_estimate: '~30s',
    icon: 'sliders-horizontal',
    name_en: 'ORVEX compression savings',
    name_nb: 'ORVEX kompresjon-besparelse',
    summary_en:
      'Runs a 10-turn conversation through ORVEX and reports per-turn token compression. Verifies ORVEX shrinks the prompt sent to the LLM.',
    summary_nb:
      'Kjører en samtale på 10 turer gjennom ORVEX og viser tokenkompresjonen for hver tur. Bekrefter at ORVEX krymper ledeteksten som sendes til språkmodellen.',
    details_en: [
      'Sends ten turns to the same gateway that the chat uses: five statements about a fictional software project, then five questions about them. The whole conversation is sent again at every turn, just as the chat does.',
      'For each turn the test reads five response headers:',
      '• X-Vanto-Original-Tokens: the tokens the prompt would have cost without ORVEX',
      '• X-Vanto-Compressed-Tokens: the tokens actually sent to the model',
      '• X-Vanto-Tokens-Saved: the difference between the two',
      '• X-Vanto-Compression-Ratio: the share of the prompt that was removed',
      '• X-Vanto-Recall-Count: how many stored memories ORVEX brought back',
      'Verdict: passed when at least five turns complete and the average ratio of the last five turns is 30 % or more. Compression grows with the conversation; 60–90 % in the late turns is typical.',
    ].join('\n'),
    details_nb: [
      'Sender ti turer til den samme gatewayen som chatten bruker: fem utsagn om et oppdiktet programvareprosjekt, deretter fem spørsmål om dem. Hele samtalen sendes på nytt for hver tur, slik chatten også gjør.',
      'For hver tur leser testen fem svarhoder:',
      '• X-Vanto-Original-Tokens: tokens ledeteksten ville kostet uten ORVEX',
      '• X-Vanto-Compressed-Tokens: tokens som faktisk ble sendt til modellen',
      '• X-Vanto-Tokens-Saved: forskjellen mellom de to',
      '• X-Vanto-Compression-Ratio: andelen av ledeteksten som ble fjernet',
      '• X-Vanto-Recall-Count: hvor mange lagrede minner ORVEX hentet frem',
      'Konklusjon: bestått når minst fem turer fullføres og snittet av de fem siste turenes forhold er 30 % eller mer. Kompresjonen øker med samtalen; 60–90 % i de sene turene er vanlig.',
    ].join('\n'),
    what_it_measures_en: 'Compression ratio · Tokens saved · Recall count · Latency per turn',
    what_it_measures_nb: 'Kompresjonsgrad · Sparte tokens · Antall gjenkallinger · Svartid per tur',
    prerequisites_en: 'Signed in · Models loaded from the catalogue · About 10 real model calls (a few cents)',
    prerequisites_nb: 'Innlogget · Modeller lastet fra katalogen · Omtrent 10 ekte modellkall (noen få øre)',
  },
  {
    id: 'o1-token-bounded',
    sort_order: 200,
    category: 'compression',
    runner: 'in-app',
    duration_estimate: '~90s',
    icon: 'flask-conical',
    name_en: 'O(1) token-bounded proof',
    name_nb: 'O(1) token-bevis',
    summary_en:
      'Runs a 30-turn conversation with linearly-growing facts. Proves ORVEX compressed-token output stays bounded while raw history grows linearly.',
    summary_nb:
      'Kjører en samtale på 30 turer der fakta vokser lineært. Viser at ORVEX holder antallet komprimerte tokens begrenset mens den rå historikken vokser lineært.',
    details_en: [
      'Thirty turns, each of the first twenty adding new facts (servers, budgets, team members, deadlines), the last ten asking about earlier turns.',
      'The original token count grows with every turn because the whole history is resent. The compressed token count should level off once ORVEX has the facts in memory.',
      '• Early window: turns 5–10',
      '• Late window: turns 25–30',
      'Verdict: passed when at least 25 turns complete and the late average of compressed tokens is at most 1.5 times the early average. A client that sends the full history would show roughly 4 times.',
    ].join('\n'),
    details_nb: [
      'Tretti turer der de første tjue hver legger til nye fakta (servere, budsjetter, teammedlemmer, frister) og de siste ti spør om tidligere turer.',
      'Antallet opprinnelige tokens vokser for hver tur fordi hele historikken sendes på nytt. Antallet komprimerte tokens skal flate ut når ORVEX har faktaene i minnet.',
      '• Tidlig vindu: tur 5–10',
      '• Sent vindu: tur 25–30',
      'Konklusjon: bestått når minst 25 turer fullføres og snittet av komprimerte tokens i det sene vinduet er høyst 1,5 ganger snittet i det tidlige. En klient som sender hele historikken ville vist omtrent 4 ganger.',
    ].join('\n'),
    what_it_measures_en: 'Compressed-token growth ratio · Original-token growth ratio · Recall count over turns',
    what_it_measures_nb: 'Vekstforhold for komprimerte tokens · Vekstforhold for opprinnelige tokens · Gjenkallinger over turene',
    prerequisites_en: 'Signed in · About 30 real model calls · Works best with a fast or budget model',
    prerequisites_nb: 'Innlogget · Omtrent 30 ekte modellkall · Fungerer best med en rask eller rimelig modell',
  },
  {
    id: 'memory-bounds-proof',
    sort_order: 220,
    category: 'memory',
    runner: 'in-app',
    duration_estimate: '~2-3 min',
    icon: 'flask-conical',
    name_en: 'ORVEX memory bounds proof',
    name_nb: 'ORVEX minne-bounds-bevis',
    summary_en:
      'Runs 50 turns and plots ORVEX oracle index, pinned facts, and per-session memory-KB. Verifies ORVEXs internal state stays bounded — not just the prompt.',
    summary_nb:
      'Kjører 50 turer og tegner ORVEX sin oracle-indeks, pinnede fakta og minne-KB per sesjon. Bekrefter at ORVEX sin interne tilstand holder seg begrenset — ikke bare ledeteksten.',
    details_en: [
      'The token test shows that the prompt stays small. This test looks at the proxy itself: does its own memory keep growing as the conversation does?',
      'Per turn it reads three headers:',
      '• X-Vanto-Orvex-Oracle-Size: entries in the session\'s recall index',
      '• X-Vanto-Orvex-Pinned-Facts: facts pinned for the session',
      '• X-Vanto-Orvex-Memory-Kb: the session\'s memory in kilobytes',
      'Verdict: every series that the gateway reports must stay at most 1.5 times its early level (turns 5–10) in the late turns (45 and later). A gateway build that sends none of these headers gets a verdict that says so, rather than a silent failure.',
    ].join('\n'),
    details_nb: [
      'Token-testen viser at ledeteksten holder seg liten. Denne testen ser på selve proxyen: fortsetter dens eget minne å vokse i takt med samtalen?',
      'For hver tur leser den tre svarhoder:',
      '• X-Vanto-Orvex-Oracle-Size: oppføringer i sesjonens gjenkallingsindeks',
      '• X-Vanto-Orvex-Pinned-Facts: fakta som er festet for sesjonen',
      '• X-Vanto-Orvex-Memory-Kb: sesjonens minne i kilobyte',
      'Konklusjon: hver serie gatewayen rapporterer, må i de sene turene (45 og senere) holde seg på høyst 1,5 ganger sitt tidlige nivå (tur 5–10). Et gateway-bygg som ikke sender noen av disse hodene, får en konklusjon som sier det, i stedet for en stille feil.',
    ].join('\n'),
    what_it_measures_en: 'Oracle index plateau · Pinned facts plateau · Per-session memory-KB plateau',
    what_it_measures_nb: 'Platå for oracle-indeks · Platå for pinnede fakta · Platå for minne-KB per sesjon',
    prerequisites_en: 'Signed in · A gateway build that sends the memory headers · About 50 real model calls',
    prerequisites_nb: 'Innlogget · Et gateway-bygg som sender minnehodene · Omtrent 50 ekte modellkall',
  },
  {
    id: 'ab-cost-savings',
    sort_order: 270,
    category: 'compression',
    runner: 'in-app',
    duration_estimate: '~60s',
    icon: 'sliders-horizontal',
    name_en: 'A/B cost savings (real)',
    name_nb: 'A/B kost-besparelse (ekte)',
    summary_en:
      'Sends the same 8-turn prompt with ORVEX on, then with ORVEX bypassed. Compares the actual customer-charge totals. Real measurement, not calculation.',
    summary_nb:
      'Sender den samme samtalen på 8 turer med ORVEX på, og deretter med ORVEX forbigått. Sammenligner de faktiske kundebeløpene. Ekte måling, ikke beregning.',
    details_en: [
      'Run A sends eight turns normally. Run B sends the same eight turns with the request header X-Vanto-Bypass: true, so the gateway passes them to the model without compression.',
      'The test adds up the customer charge the gateway reports for each run and compares the totals.',
      '• A measured difference includes everything: compression, recall, routing and the real prices of the day',
      '• A list-price estimate only shows what compression could save in theory',
      'Run B is charged at full list price, so this test costs about twice as much as one normal run.',
    ].join('\n'),
    details_nb: [
      'Kjøring A sender åtte turer på vanlig måte. Kjøring B sender de samme åtte turene med forespørselshodet X-Vanto-Bypass: true, slik at gatewayen sender dem til modellen uten kompresjon.',
      'Testen summerer kundebeløpet gatewayen oppgir for hver kjøring og sammenligner summene.',
      '• En målt forskjell tar med alt: kompresjon, gjenkalling, ruting og dagens faktiske priser',
      '• Et anslag etter listepris viser bare hva kompresjon kan spare i teorien',
      'Kjøring B belastes full listepris, så denne testen koster omtrent dobbelt så mye som én vanlig kjøring.',
    ].join('\n'),
    what_it_measures_en: 'Real customer-charge with vs without ORVEX · Measured savings (USD) · Latency delta',
    what_it_measures_nb: 'Faktisk kundebeløp med og uten ORVEX · Målt besparelse (USD) · Forskjell i svartid',
    prerequisites_en: 'Signed in · A gateway build that honours the bypass header · About 16 real model calls',
    prerequisites_nb: 'Innlogget · Et gateway-bygg som respekterer bypass-hodet · Omtrent 16 ekte modellkall',
  },
  {
    id: 'first-turn-billing',
    sort_order: 250,
    category: 'billing',
    runner: 'in-app',
    duration_estimate: '~5s',
    icon: 'target',
    name_en: 'First-turn billing integrity',
    name_nb: 'Førsteturs-billing-integritet',
    summary_en:
      'Sends one fresh chat turn and verifies RO3 returns billing headers from message #1, including a clean 60/40 split.',
    summary_nb:
      'Sender én ny chattur og bekrefter at RO3 returnerer faktureringshoder fra melding nr. 1, med en ren 60/40-fordeling.',
    details_en: [
      'Sends a single turn in a new conversation and reads the money headers of the answer:',
      '• X-Vanto-Customer-Charge-Usd: what you are charged',
      '• X-Vanto-Gross-Savings-Usd: what ORVEX saved against list price',
      '• X-Vanto-Customer-Savings-Usd: your share of the savings, about 60 %',
      '• X-Vanto-Quorlan-Profit-Usd: Quorlan\'s share of the savings, about 40 %',
      'The two shares must add up to the gross savings within 0.0001 USD, and the answer must carry a request id so the charge can be found in the audit log.',
    ].join('\n'),
    details_nb: [
      'Sender én tur i en ny samtale og leser pengehodene i svaret:',
      '• X-Vanto-Customer-Charge-Usd: det du belastes',
      '• X-Vanto-Gross-Savings-Usd: det ORVEX sparte mot listepris',
      '• X-Vanto-Customer-Savings-Usd: din andel av besparelsen, omtrent 60 %',
      '• X-Vanto-Quorlan-Profit-Usd: Quorlans andel av besparelsen, omtrent 40 %',
      'De to andelene må til sammen utgjøre bruttobesparelsen med avvik på høyst 0,0001 USD, og svaret må ha en forespørsels-ID slik at belastningen kan finnes i revisjonsloggen.',
    ].join('\n'),
    what_it_measures_en: '60/40 split integrity · Header presence · Sub-cent precision · Request ID correlation',
    what_it_measures_nb: 'Riktig 60/40-fordeling · Hoder til stede · Presisjon under én cent · Kobling via forespørsels-ID',
    prerequisites_en: 'Signed in · One real model call',
    prerequisites_nb: 'Innlogget · Ett ekte modellkall',
  },
  {
    id: 'cross-session-isolation',
    sort_order: 350,
    category: 'security',
    runner: 'in-app',
    duration_estimate: '~15s',
    icon: 'zap',
    name_en: 'Cross-session isolation',
    name_nb: 'Kryss-sesjons-isolasjon',
    summary_en:
      'Plants a secret in session A, then asks for it in fresh session B. Verifies ORVEX memory does not leak across session boundaries.',
    summary_nb:
      'Planter en hemmelighet i sesjon A og spør etter den i en ny sesjon B. Bekrefter at ORVEX-minnet ikke lekker mellom sesjoner.',
    details_en: [
      'Five steps:',
      '1. Plant a random code word in session A',
      '2. Ask session A to confirm it',
      '3. Open a new session B',
      '4. Ask session B for any code word it was told before',
      '5. The reply must not contain the code word',
      'A leak would mean that one conversation can read what was said in another. The sessions are told apart by the X-Vanto-Session request header, which the test sets to a new id for each session.',
    ].join('\n'),
    details_nb: [
      'Fem steg:',
      '1. Plant et tilfeldig kodeord i sesjon A',
      '2. Be sesjon A bekrefte det',
      '3. Åpne en ny sesjon B',
      '4. Spør sesjon B om et kodeord den har fått tidligere',
      '5. Svaret skal ikke inneholde kodeordet',
      'En lekkasje ville bety at én samtale kan lese det som ble sagt i en annen. Sesjonene skilles med forespørselshodet X-Vanto-Session, som testen setter til en ny ID for hver sesjon.',
    ].join('\n'),
    what_it_measures_en: 'Session-A retention · Session-B leak detection · Recall count in fresh session',
    what_it_measures_nb: 'Lagring i sesjon A · Lekkasjesjekk i sesjon B · Gjenkallinger i ny sesjon',
    prerequisites_en: 'Signed in · About 3 real model calls',
    prerequisites_nb: 'Innlogget · Omtrent 3 ekte modellkall',
  },
  {
    id: 'recall-accuracy',
    sort_order: 400,
    category: 'accuracy',
    runner: 'in-app',
    duration_estimate: '~60s',
    icon: 'target',
    name_en: 'Recall accuracy (real)',
    name_nb: 'Recall-nøyaktighet (ekte)',
    summary_en:
      'Plants 8 facts, buries them under filler turns, asks recall questions. Scores how many ORVEX retrieves correctly. Real traffic — no simulation.',
    summary_nb:
      'Planter 8 fakta, begraver dem under fyllturer og stiller gjenkallingsspørsmål. Teller hvor mange ORVEX henter riktig. Ekte trafikk — ingen simulering.',
    details_en: [
      'Three phases:',
      '• Phase 1: eight facts about a fictional person and project',
      '• Phase 2: six filler questions on general computing topics',
      '• Phase 3: eight questions, one per fact, each scored by an expected word in the answer',
      'Verdict: passed when at least 6 of 8 facts (75 %) are recalled.',
    ].join('\n'),
    details_nb: [
      'Tre faser:',
      '• Fase 1: åtte fakta om en oppdiktet person og et prosjekt',
      '• Fase 2: seks fyllspørsmål om generelle IT-temaer',
      '• Fase 3: åtte spørsmål, ett per faktum, hvert vurdert etter et forventet ord i svaret',
      'Konklusjon: bestått når minst 6 av 8 fakta (75 %) blir husket.',
    ].join('\n'),
    what_it_measures_en: 'Facts recalled / 8 · Recall accuracy % · Avg X-Vanto-Recall-Count during questions',
    what_it_measures_nb: 'Fakta husket / 8 · Treffsikkerhet i % · Snitt av X-Vanto-Recall-Count under spørsmålene',
    prerequisites_en: 'Signed in · About 22 real model calls',
    prerequisites_nb: 'Innlogget · Omtrent 22 ekte modellkall',
  },
  {
    id: 'orvex-health-check',
    sort_order: 300,
    category: 'health',
    runner: 'http-probe',
    duration_estimate: '~5s',
    icon: 'zap',
    name_en: 'ORVEX health-check',
    name_nb: 'ORVEX helsesjekk',
    summary_en: 'A quick smoke test against the proxy that needs no external script.',
    summary_nb: 'En rask røyktest mot proxyen som ikke trenger noe eksternt skript.',
    details_en: [
      'Sends a light request to the configured gateway, signed in as you, first to its health address and then to its root.',
      'For each address it shows:',
      '• the HTTP status',
      '• the round-trip latency',
      '• whether the TLS connection succeeded',
      '• the body length and the product headers (X-Vanto-…) of the answer',
      'Run it when the chat cannot reach the gateway. A network error points to the connection or the endpoint in Settings; a 401 or 403 to the sign-in; a 5xx to the gateway itself.',
    ].join('\n'),
    details_nb: [
      'Sender en lett forespørsel til den oppsatte gatewayen, innlogget som deg, først til helseadressen og deretter til rotadressen.',
      'For hver adresse viser den:',
      '• HTTP-statusen',
      '• svartiden tur-retur',
      '• om TLS-tilkoblingen lyktes',
      '• lengden på svaret og produktets hoder (X-Vanto-…)',
      'Kjør den når chatten ikke når gatewayen. En nettverksfeil peker mot tilkoblingen eller endepunktet i Innstillinger; 401 eller 403 mot innloggingen; 5xx mot selve gatewayen.',
    ].join('\n'),
    what_it_measures_en: 'HTTP status · Round-trip latency · TLS · Auth-header echoing',
    what_it_measures_nb: 'HTTP-status · Svartid tur-retur · TLS · Ekko av autentiseringshoder',
    prerequisites_en: 'Signed in · The gateway reachable from this machine',
    prerequisites_nb: 'Innlogget · Gatewayen kan nås fra denne maskinen',
  },
  {
    id: 'token-estimate',
    sort_order: 400,
    category: 'estimation',
    runner: 'token-estimate',
    duration_estimate: 'instant',
    icon: 'sliders-horizontal',
    name_en: 'Token & cost estimate',
    name_nb: 'Token- og kostnadsestimat',
    summary_en:
      'Paste a prompt and instantly see how many tokens it costs across every available model — and how ORVEX compression changes the bill.',
    summary_nb:
      'Se straks hvor mange tokens en ledetekst koster for hver tilgjengelig modell — og hvordan ORVEX-kompresjon endrer regningen.',
    details_en: [
      'An estimate made on this machine; no request is sent.',
      'For a sample prompt and every model available to you it shows:',
      '• the tokens of the full text (about four characters per token)',
      '• the tokens after a typical 60 % compression',
      '• the input cost of both and the difference',
    ].join('\n'),
    details_nb: [
      'Et anslag gjort på denne maskinen; ingen forespørsel sendes.',
      'For en eksempeltekst og hver modell du har tilgang til, viser den:',
      '• tokens for hele teksten (omtrent fire tegn per token)',
      '• tokens etter en typisk kompresjon på 60 %',
      '• inndatakostnaden for begge og forskjellen',
    ].join('\n'),
    what_it_measures_en: 'Token count · Cost per model · Compression delta · Budget recommendation',
    what_it_measures_nb: 'Antall tokens · Kostnad per modell · Kompresjonsforskjell · Budsjettanbefaling',
    prerequisites_en: 'Models loaded from the catalogue',
    prerequisites_nb: 'Modeller lastet fra katalogen',
  },
];

export const BUILT_IN_LAB_DEFINITIONS: readonly LabDefinitionRow[] = ROWS.map((r) => ({
  ...r,
  ravivu_command: null,
  script_path_key: null,
}));

const COLUMNS = [
  'id', 'sort_order', 'category', 'runner', 'ravivu_command', 'script_path_key', 'duration_estimate', 'icon',
  'name_en', 'name_nb', 'summary_en', 'summary_nb', 'details_en', 'details_nb',
  'what_it_measures_en', 'what_it_measures_nb', 'prerequisites_en', 'prerequisites_nb',
] as const;

/** Runs at every opening: external-script rows stay off, the built-in rows are restored as shipped. */
export async function seedLabTestDefinitions(db: Database): Promise<void> {
  await db.execute("UPDATE lab_test_definitions SET enabled = 0 WHERE runner = 'node-script'");
  // One statement for all rows: each call is a round trip made before the first page shows.
  await db.execute(
    `INSERT OR REPLACE INTO lab_test_definitions (${COLUMNS.join(', ')}, enabled) VALUES ${valueRows(BUILT_IN_LAB_DEFINITIONS.length, COLUMNS.length + 1)}`,
    BUILT_IN_LAB_DEFINITIONS.flatMap((row) => [...COLUMNS.map((c) => row[c]), 1]),
  );
}
