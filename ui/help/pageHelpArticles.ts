// The help drawer's article for each page of the app, in both languages.

export interface PageHelpSection {
  heading: string;
  body: string;
}

export interface PageHelpShortcut {
  keys: string;
  description: string;
}

export interface PageHelpArticle {
  title: string;
  intro: string;
  sections: PageHelpSection[];
  tips?: string[];
  shortcuts?: PageHelpShortcut[];
  related?: string[];
}

export type ManualGroup = 'getting-started' | 'main-app' | 'economy' | 'knowledge' | 'settings' | 'reports' | 'logs' | 'support';

export interface PageHelpRecord {
  route: string;
  icon: string;
  manualGroup: ManualGroup;
  manualOrder: number;
  en: PageHelpArticle;
  nb: PageHelpArticle;
}

interface Texts {
  title: string;
  intro: string;
  sections: [string, string][];
  tips?: string[];
  /** Descriptions, in the order of the record's shortcut keys. */
  shortcuts?: string[];
}

// Both languages share the shortcut keys and the related routes by construction.
function record(
  route: string,
  icon: string,
  manualGroup: ManualGroup,
  manualOrder: number,
  shared: { keys?: string[]; related?: string[] },
  en: Texts,
  nb: Texts,
): PageHelpRecord {
  const article = (texts: Texts): PageHelpArticle => ({
    title: texts.title,
    intro: texts.intro,
    sections: texts.sections.map(([heading, body]) => ({ heading, body })),
    ...(texts.tips && texts.tips.length > 0 ? { tips: texts.tips } : {}),
    ...(shared.keys ? { shortcuts: shared.keys.map((keys, i) => ({ keys, description: texts.shortcuts?.[i] ?? '' })) } : {}),
    ...(shared.related ? { related: shared.related } : {}),
  });
  return { route, icon, manualGroup, manualOrder, en: article(en), nb: article(nb) };
}

export const PAGE_HELP_ARTICLES: readonly PageHelpRecord[] = [
  record(
    '/onboarding', 'log-in', 'getting-started', 100, {},
    {
      title: 'Sign-in and first-time setup',
      intro: 'You sign in with your Quorlan account through your web browser. The app never sees your password; the browser hands it a sign-in code when you are done.',
      sections: [
        ['Signing in', '1. Press "Sign in with Quorlan".\n2. Your default browser opens the Quorlan sign-in page.\n3. Sign in there. The browser then says you can return to the app, and the app continues on its own.'],
        ['While the app waits', 'The app waits up to five minutes for the browser to come back. You can press the button again to start over, for example if you closed the browser tab by mistake.'],
        ['Links from the account site', 'Some links on the Quorlan account site open the app directly and sign you in without a click. They work once and only for a short time.'],
      ],
      tips: [
        'If nothing happens when you press the button, check that a default web browser is set in your desktop settings.',
        'Signing in on a new computer keeps your conversations: they come back from your account.',
      ],
    },
    {
      title: 'Innlogging og førstegangsbruk',
      intro: 'Du logger inn med Quorlan-kontoen din gjennom nettleseren. Appen ser aldri passordet ditt; nettleseren gir den en innloggingskode når du er ferdig.',
      sections: [
        ['Logge inn', '1. Trykk «Logg inn med Quorlan».\n2. Standardnettleseren åpner innloggingssiden til Quorlan.\n3. Logg inn der. Nettleseren sier så at du kan gå tilbake til appen, og appen fortsetter av seg selv.'],
        ['Mens appen venter', 'Appen venter i opptil fem minutter på at nettleseren kommer tilbake. Du kan trykke på knappen igjen for å begynne på nytt, for eksempel hvis du lukket fanen ved et uhell.'],
        ['Lenker fra kontosiden', 'Noen lenker på Quorlans kontoside åpner appen direkte og logger deg inn uten klikk. De virker én gang og bare en kort stund.'],
      ],
      tips: [
        'Skjer det ingenting når du trykker på knappen, sjekk at en standardnettleser er valgt i skrivebordsinnstillingene.',
        'Logger du inn på en ny datamaskin, beholder du samtalene dine: de hentes fra kontoen din.',
      ],
    },
  ),
  record(
    '/welcome', 'sparkles', 'getting-started', 110, {},
    {
      title: 'Welcome wizard',
      intro: 'After your first sign-in the app asks once how you want to pay for the models. Your choice is saved to your account and can be changed later in Settings.',
      sections: [
        ['Vanto Credits', 'Prepaid credits that Quorlan draws from as you chat. You buy them in the browser; the balance shows in the title bar and on the Credit balance page.'],
        ['Your own provider keys', 'You add API keys from the model providers you already pay. Chat traffic then uses your keys, and the app takes you to My API Keys to add the first one.'],
        ['What you save', 'Whichever way you pay, the gateway compresses what is sent to the model. The explainer on this page shows how the saving is split between you and Quorlan.'],
      ],
    },
    {
      title: 'Velkommen-veiviser',
      intro: 'Etter første innlogging spør appen én gang hvordan du vil betale for modellene. Valget lagres på kontoen din og kan endres senere under Innstillinger.',
      sections: [
        ['Vanto-kreditter', 'Forhåndsbetalte kreditter som Quorlan trekker fra mens du chatter. Du kjøper dem i nettleseren; saldoen vises i tittellinjen og på siden Kredittsaldo.'],
        ['Egne leverandørnøkler', 'Du legger inn API-nøkler fra modelleverandørene du allerede betaler. Chatten bruker da nøklene dine, og appen tar deg til Mine API-nøkler for å legge inn den første.'],
        ['Det du sparer', 'Uansett hvordan du betaler, komprimerer gatewayen det som sendes til modellen. Forklaringen på siden viser hvordan besparelsen deles mellom deg og Quorlan.'],
      ],
    },
  ),
  record(
    '/chat', 'message-square', 'main-app', 200,
    { keys: ['Ctrl+N', 'Enter', 'Shift+Enter', 'Esc', 'Alt+L', 'F1'], related: ['/knowledge', '/credit-balance', '/settings'] },
    {
      title: 'Chat — your main workspace',
      intro: 'Here you talk to the language models. Every answer shows how many tokens and how much money the gateway saved by compressing the conversation.',
      sections: [
        ['Conversations', 'The list on the left holds your conversations, newest first, with totals at the top. Use a conversation\'s menu to rename, export or delete it. Conversations follow your account to other computers.'],
        ['Choosing a model', 'The model selector above the messages lists the models your account may use. The choice applies to the current conversation and is remembered for the next one.'],
        ['Writing', 'Type in the box at the bottom and press Enter to send. Shift+Enter starts a new line. You can drop files anywhere on the page to attach their text to the next message.'],
        ['Savings and balance', 'The strip above the messages shows what this conversation saved in tokens and money. The balance chip shows your credits and turns yellow or red when they run low.'],
        ['Budget slider', 'The slider under the composer runs from 1 to 5. Towards the left the gateway favours saving tokens; towards the right it favours the quality of the answer.'],
        ['Memory graph', 'The memory graph shows how much of the conversation the gateway recalled for each answer, so you can see which earlier messages were used.'],
      ],
      shortcuts: ['New conversation', 'Send message', 'New line without sending', 'Close open menus', 'Open QuickChat overlay', 'Help for this page'],
    },
    {
      title: 'Chat — hovedarbeidsflaten',
      intro: 'Her snakker du med språkmodellene. Hvert svar viser hvor mange tokens og hvor mye penger gatewayen sparte ved å komprimere samtalen.',
      sections: [
        ['Samtaler', 'Listen til venstre har samtalene dine, nyeste først, med totaler øverst. Bruk menyen til en samtale for å gi den nytt navn, eksportere eller slette den. Samtalene følger kontoen din til andre maskiner.'],
        ['Velge modell', 'Modellvelgeren over meldingene viser modellene kontoen din kan bruke. Valget gjelder samtalen du er i og huskes til neste.'],
        ['Skrive', 'Skriv i feltet nederst og trykk Enter for å sende. Shift+Enter gir ny linje. Du kan slippe filer hvor som helst på siden for å legge teksten deres ved neste melding.'],
        ['Besparelse og saldo', 'Stripen over meldingene viser hva denne samtalen har spart i tokens og penger. Saldobrikken viser kredittene dine og blir gul eller rød når de begynner å ta slutt.'],
        ['Budsjettglider', 'Glideren under skrivefeltet går fra 1 til 5. Mot venstre legger gatewayen vekt på å spare tokens; mot høyre legger den vekt på kvaliteten i svaret.'],
        ['Minnegraf', 'Minnegrafen viser hvor mye av samtalen gatewayen hentet fram for hvert svar, slik at du ser hvilke tidligere meldinger som ble brukt.'],
      ],
      shortcuts: ['Ny samtale', 'Send melding', 'Ny linje uten å sende', 'Lukk åpne menyer', 'Åpne QuickChat-overlegg', 'Hjelp for denne siden'],
    },
  ),
  record(
    '/dashboard', 'layout-dashboard', 'main-app', 210, { related: ['/credit-balance', '/analytics', '/profile'] },
    {
      title: 'Dashboard',
      intro: 'The dashboard sums up your account: balance, what you have spent, what the gateway saved you, and what that saving means for energy, water and CO2.',
      sections: [
        ['Money and tokens', 'The top cards show your balance, spending and savings for the account, with the share of tokens the gateway removed before they reached a model.'],
        ['Environmental impact', 'Five tiles turn the saved tokens into energy, CO2, water, GPU hours and data-centre area. Small values are shown in smaller units, such as Wh instead of kWh.'],
        ['Keeping it current', 'The figures come from your Quorlan account and refresh on their own. Use the refresh button in the title bar to fetch them at once.'],
      ],
    },
    {
      title: 'Dashboard',
      intro: 'Dashbordet oppsummerer kontoen din: saldo, hva du har brukt, hva gatewayen har spart deg, og hva besparelsen betyr for energi, vann og CO2.',
      sections: [
        ['Penger og tokens', 'Kortene øverst viser saldo, forbruk og besparelse for kontoen, med andelen tokens gatewayen fjernet før de nådde en modell.'],
        ['Miljøpåvirkning', 'Fem fliser gjør de sparte tokenene om til energi, CO2, vann, GPU-timer og datasenterareal. Små verdier vises i mindre enheter, for eksempel Wh i stedet for kWh.'],
        ['Holde tallene oppdatert', 'Tallene kommer fra Quorlan-kontoen din og oppdateres av seg selv. Bruk oppdateringsknappen i tittellinjen for å hente dem med en gang.'],
      ],
    },
  ),
  record(
    '/credit-balance', 'wallet', 'economy', 300, { related: ['/dashboard', '/profile'] },
    {
      title: 'Balance and buying credits',
      intro: 'This page shows your Vanto Credits, any bonus credits, and how you top up. Credits pay for chat answers when you do not use your own provider keys.',
      sections: [
        ['Your balance', 'The large figure is what you can spend now, bonus included. It turns yellow and then red as it falls below the warning and critical levels of your account.'],
        ['Buying credits', 'Press the buy button, choose an amount and continue. Payment happens on Quorlan\'s checkout page in your browser; the new balance shows here when you come back.'],
        ['Automatic top-up', 'Auto top-up buys a fixed amount for you whenever the balance falls below a level you choose. You can turn it off at any time.'],
        ['How savings are split', 'The explainer shows how the money the gateway saves on each answer is divided between you and Quorlan.'],
      ],
      tips: [
        'The title bar\'s balance pill brings you here from any page, and back again.',
        'A ! beside the balance in the title bar means the last refresh failed and the figure may be out of date.',
      ],
    },
    {
      title: 'Saldo og kjøp av kreditter',
      intro: 'Denne siden viser Vanto-kredittene dine, eventuelle bonuskreditter og hvordan du fyller på. Kredittene betaler for svar når du ikke bruker egne leverandørnøkler.',
      sections: [
        ['Saldoen din', 'Det store tallet er det du kan bruke nå, bonus medregnet. Det blir gult og så rødt når det faller under varsel- og kritisk-nivået for kontoen din.'],
        ['Kjøpe kreditter', 'Trykk på kjøpsknappen, velg et beløp og gå videre. Betalingen skjer på Quorlans betalingsside i nettleseren; den nye saldoen vises her når du kommer tilbake.'],
        ['Automatisk påfylling', 'Automatisk påfylling kjøper et fast beløp for deg når saldoen faller under et nivå du velger. Du kan slå den av når som helst.'],
        ['Slik deles besparelsen', 'Forklaringen viser hvordan pengene gatewayen sparer på hvert svar, deles mellom deg og Quorlan.'],
      ],
      tips: [
        'Saldoknappen i tittellinjen tar deg hit fra alle sider, og tilbake igjen.',
        'Et ! ved saldoen i tittellinjen betyr at siste oppdatering feilet og at tallet kan være utdatert.',
      ],
    },
  ),
  record(
    '/profile', 'user', 'main-app', 220, { related: ['/credit-balance', '/dashboard'] },
    {
      title: 'Profile and account',
      intro: 'Your profile shows who is signed in, your balance, and how often the app refreshes your account. From here you reach the account site and sign out.',
      sections: [
        ['Who you are', 'Your name, e-mail address and account type as Quorlan knows them. To change them, use the link to the account site, which opens in your browser.'],
        ['Balance', 'A gauge shows your credit balance against the levels that trigger warnings, with a link to buy more.'],
        ['Your data', 'Two buttons download your usage as CSV and your account as JSON from the account site. The knowledge base stays only in the app\'s local database on this computer.'],
        ['Signing out', 'Log out ends the session on this computer and removes its saved sign-in. Conversations stored in your account come back at your next sign-in.'],
      ],
    },
    {
      title: 'Profil og konto',
      intro: 'Profilen viser hvem som er logget inn, saldoen din og hvor ofte appen oppdaterer kontoen. Herfra når du kontosiden og logger ut.',
      sections: [
        ['Hvem du er', 'Navn, e-postadresse og kontotype slik Quorlan kjenner dem. Vil du endre dem, bruker du lenken til kontosiden, som åpnes i nettleseren.'],
        ['Saldo', 'En måler viser kredittsaldoen mot nivåene som gir varsler, med en lenke for å kjøpe mer.'],
        ['Dataene dine', 'To knapper laster ned forbruket ditt som CSV og kontoen din som JSON fra kontosiden. Kunnskapsbasen ligger bare i appens lokale database på denne maskinen.'],
        ['Logge ut', 'Logg ut avslutter økten på denne maskinen og fjerner den lagrede innloggingen. Samtaler som er lagret på kontoen, kommer tilbake neste gang du logger inn.'],
      ],
    },
  ),
  record(
    '/knowledge', 'book-open', 'knowledge', 400, { related: ['/chat'] },
    {
      title: 'Knowledge Base',
      intro: 'The knowledge base is your own library of reference texts. Pinned documents are added to every chat request, so the model can answer from them.',
      sections: [
        ['Adding documents', 'Add a web page by its address, pick one from your browser bookmarks, or import files: text, Markdown, JSON, CSV, log files and PDF. A PDF is stored as its text.'],
        ['Pinning', 'Pin a document to send it along with every message. Pinned documents are joined, newest first, into one block of up to 200,000 characters; what does not fit is cut off, and the app says so in the block.'],
        ['Where documents live', 'Documents are kept only in the local database on this computer, for your user. They leave the machine only as pinned context inside your chat requests.'],
        ['Removing', 'Unpin a document to stop sending it, or delete it to remove it from the library. Deleting cannot be undone.'],
      ],
      tips: ['Pinned text costs tokens on every message; pin only what the conversation needs.'],
    },
    {
      title: 'Kunnskapsbase',
      intro: 'Kunnskapsbasen er ditt eget bibliotek med referansetekster. Festede dokumenter legges ved hver chatforespørsel, slik at modellen kan svare ut fra dem.',
      sections: [
        ['Legge til dokumenter', 'Legg til en nettside med adressen, velg en fra bokmerkene i nettleseren, eller importer filer: tekst, Markdown, JSON, CSV, loggfiler og PDF. En PDF lagres som teksten sin.'],
        ['Feste', 'Fest et dokument for å sende det med hver melding. Festede dokumenter slås sammen, nyeste først, til én blokk på opptil 200 000 tegn; det som ikke får plass, kuttes, og appen sier fra om det i blokken.'],
        ['Hvor dokumentene ligger', 'Dokumentene ligger bare i den lokale databasen på denne maskinen, for din bruker. De forlater maskinen bare som festet kontekst i chatforespørslene dine.'],
        ['Fjerne', 'Løsne et dokument for å slutte å sende det, eller slett det for å fjerne det fra biblioteket. Sletting kan ikke angres.'],
      ],
      tips: ['Festet tekst koster tokens på hver melding; fest bare det samtalen trenger.'],
    },
  ),
  record(
    '/analytics', 'bar-chart-3', 'main-app', 230, { related: ['/dashboard', '/reports/total'] },
    {
      title: 'Token Analytics',
      intro: 'Token Analytics shows what you spent and saved over a period you choose, and how the gateway keeps the context small as a conversation grows.',
      sections: [
        ['Period and figures', 'Choose the last 7 days, the last 30 days or all time. Cards show what you spent, what you saved and Quorlan\'s share; charts show the compression per turn and your five longest conversations.'],
        ['Scaling proof', 'The scaling chart draws the context the gateway sent for each message of the current conversation against the straight line a plain conversation would follow.'],
      ],
      tips: ['Open a long conversation in Chat first; the scaling chart then has more messages to draw.'],
    },
    {
      title: 'Token Analytics',
      intro: 'Token Analytics viser hva du brukte og sparte i en periode du velger, og hvordan gatewayen holder konteksten liten når en samtale vokser.',
      sections: [
        ['Periode og tall', 'Velg siste 7 dager, siste 30 dager eller hele tiden. Kortene viser hva du brukte, hva du sparte og Quorlans andel; diagrammene viser komprimeringen per tur og de fem lengste samtalene dine.'],
        ['Skaleringsbevis', 'Skaleringsdiagrammet tegner konteksten gatewayen sendte for hver melding i samtalen du er i, mot den rette linjen en vanlig samtale ville fulgt.'],
      ],
      tips: ['Åpne en lang samtale i Chat først; da har skaleringsdiagrammet flere meldinger å tegne.'],
    },
  ),
  record(
    '/lab', 'flask-conical', 'main-app', 240, { related: ['/settings'] },
    {
      title: 'Vanto Lab',
      intro: 'The lab runs ready-made tests against the gateway to show what compression and recall do with real models. Each run is billed like ordinary chat.',
      sections: [
        ['Choosing a test', 'Pick a test from the catalogue to read what it measures and what it is expected to cost. Then choose the model that the test runs on.'],
        ['Running', 'Start the test and follow its log as it runs. You can cancel at any time; what has been spent until then is still billed.'],
        ['Results', 'A finished run shows its verdict, its figures and a chart. Export the run as a JSON file, or compare it with the last five runs listed under it.'],
      ],
    },
    {
      title: 'Vanto Lab',
      intro: 'Laben kjører ferdige tester mot gatewayen for å vise hva komprimering og gjenkalling gjør med ekte modeller. Hver kjøring faktureres som vanlig chat.',
      sections: [
        ['Velge test', 'Velg en test i katalogen for å lese hva den måler og hva den ventes å koste. Velg så modellen testen skal kjøre på.'],
        ['Kjøre', 'Start testen og følg loggen mens den går. Du kan avbryte når som helst; det som er brukt fram til da, faktureres likevel.'],
        ['Resultater', 'En ferdig kjøring viser dom, tall og et diagram. Eksporter kjøringen som en JSON-fil, eller sammenlign den med de fem siste kjøringene under.'],
      ],
    },
  ),
  record(
    '/settings', 'settings', 'settings', 500, { related: ['/settings/providers', '/my-api-keys', '/profile'] },
    {
      title: 'Settings',
      intro: 'Settings has six tabs: billing, appearance, models, profile, advisor and notifications. The Settings menu and the sidebar open each tab directly.',
      sections: [
        ['Billing', 'Your payment method, discounts, the savings split, bonus credits and automatic top-up.'],
        ['Appearance', 'Dark or light theme, the language of the app (English or Norwegian), the display currency, and whether the savings box shows. The QuickChat key, Alt+L, is listed here.'],
        ['Models', 'Every model you may use, with prices per thousand tokens. Search or filter by category, star your favourites and hide the ones you never use.'],
        ['Profile', 'The same view as the Profile page: who is signed in, your balance, account links and sign-out.'],
        ['Advisor', 'Apply to become an advisor, or follow your application. Approved advisors reach their dashboard on the account site from here.'],
        ['Notifications', 'Which balance events Quorlan e-mails you about: warning level, critical level, empty balance and half of a bonus spent. Press Save to keep your choice.'],
      ],
    },
    {
      title: 'Innstillinger',
      intro: 'Innstillinger har seks faner: fakturering, utseende, modeller, profil, rådgiver og varsler. Innstillinger-menyen og sidefeltet åpner hver fane direkte.',
      sections: [
        ['Fakturering', 'Betalingsmåte, rabatter, fordelingen av besparelsen, bonuskreditter og automatisk påfylling.'],
        ['Utseende', 'Mørkt eller lyst tema, språket i appen (engelsk eller norsk), visningsvaluta og om sparefeltet vises. QuickChat-tasten, Alt+L, står også her.'],
        ['Modeller', 'Alle modellene du kan bruke, med priser per tusen tokens. Søk eller filtrer etter kategori, merk favoritter med stjerne og skjul dem du aldri bruker.'],
        ['Profil', 'Den samme visningen som Profil-siden: hvem som er logget inn, saldo, kontolenker og utlogging.'],
        ['Rådgiver', 'Søk om å bli rådgiver, eller følg søknaden din. Godkjente rådgivere når dashbordet sitt på kontosiden herfra.'],
        ['Varsler', 'Hvilke saldohendelser Quorlan sender deg e-post om: varselnivå, kritisk nivå, tom saldo og halvparten av en bonus brukt. Trykk Lagre for å beholde valget.'],
      ],
    },
  ),
  record(
    '/settings/providers', 'plug', 'settings', 510, { related: ['/settings', '/my-api-keys'] },
    {
      title: 'Providers',
      intro: 'This page lists the model providers your account may use, and for each whether chat traffic goes through your own key or through Vanto Credits.',
      sections: [
        ['The list', 'Each card shows a provider, how many of its models you can use and whether you have added your own key for it.'],
        ['Opening a provider', 'Open a card to see that provider\'s models and to add, replace or remove your key for it.'],
        ['Own keys', 'Keys are stored by Quorlan\'s service for your account and are used for chat only in the own-key payment mode.'],
      ],
    },
    {
      title: 'Leverandører',
      intro: 'Denne siden viser modelleverandørene kontoen din kan bruke, og for hver av dem om chatten går gjennom din egen nøkkel eller gjennom Vanto-kreditter.',
      sections: [
        ['Listen', 'Hvert kort viser en leverandør, hvor mange av modellene dens du kan bruke, og om du har lagt inn en egen nøkkel for den.'],
        ['Åpne en leverandør', 'Åpne et kort for å se modellene til leverandøren og for å legge inn, bytte eller fjerne nøkkelen din.'],
        ['Egne nøkler', 'Nøklene lagres av Quorlans tjeneste for kontoen din og brukes til chat bare i betalingsmodusen med egen nøkkel.'],
      ],
    },
  ),
  record(
    '/settings/providers/:slug', 'plug-zap', 'settings', 520, { related: ['/settings/providers', '/my-api-keys'] },
    {
      title: 'Provider detail page',
      intro: 'The detail page of one provider shows its models that your account may use and the state of your own key for that provider.',
      sections: [
        ['Models', 'The models of this provider that your account may use. The list comes from your account and follows changes Quorlan makes to it.'],
        ['Your key', 'Paste a key from the provider\'s own site and save it. A saved key is shown only by its first characters; the service never sends the whole key back.'],
        ['Removing a key', 'Removing the key sends this provider\'s traffic back through Vanto Credits, if your account uses them.'],
      ],
    },
    {
      title: 'Leverandør-detaljside',
      intro: 'Detaljsiden for én leverandør viser modellene dens som kontoen din kan bruke, og tilstanden til din egen nøkkel for leverandøren.',
      sections: [
        ['Modeller', 'Modellene til denne leverandøren som kontoen din kan bruke. Listen kommer fra kontoen din og følger endringene Quorlan gjør i den.'],
        ['Nøkkelen din', 'Lim inn en nøkkel fra leverandørens egen nettside og lagre den. En lagret nøkkel vises bare med de første tegnene; tjenesten sender aldri hele nøkkelen tilbake.'],
        ['Fjerne en nøkkel', 'Fjerner du nøkkelen, går trafikken til denne leverandøren tilbake gjennom Vanto-kreditter, hvis kontoen din bruker dem.'],
      ],
    },
  ),
  record(
    '/my-api-keys', 'key', 'settings', 530, { related: ['/settings/providers'] },
    {
      title: 'My API Keys',
      intro: 'My API Keys gathers all your own provider keys in one place. It is shown to accounts that pay with their own keys.',
      sections: [
        ['Adding a key', 'Choose the provider, paste the key and save. Test asks the provider whether it accepts the key, and the switch turns a key on or off without removing it.'],
        ['Replacing and removing', 'Replace a key when you rotate it at the provider, and remove keys you no longer use.'],
        ['Where keys are kept', 'Quorlan\'s service stores your keys for your account and shows only their first characters. Keys for OpenAI and Anthropic are also kept in the desktop keyring, never in plain files or logs.'],
      ],
      tips: ['If answers fail with a key error, replace the key here with a fresh one from the provider.'],
    },
    {
      title: 'Mine API-nøkler',
      intro: 'Mine API-nøkler samler alle dine egne leverandørnøkler på ett sted. Siden vises for kontoer som betaler med egne nøkler.',
      sections: [
        ['Legge inn en nøkkel', 'Velg leverandør, lim inn nøkkelen og lagre. Test spør leverandøren om den godtar nøkkelen, og bryteren slår en nøkkel av eller på uten å fjerne den.'],
        ['Bytte og fjerne', 'Bytt en nøkkel når du fornyer den hos leverandøren, og fjern nøkler du ikke lenger bruker.'],
        ['Hvor nøklene ligger', 'Quorlans tjeneste lagrer nøklene for kontoen din og viser bare de første tegnene. Nøkler for OpenAI og Anthropic ligger også i skrivebordets nøkkelring, aldri i vanlige filer eller logger.'],
      ],
      tips: ['Feiler svarene med en nøkkelfeil, bytt nøkkelen her med en ny fra leverandøren.'],
    },
  ),
  record(
    '/green-ai', 'leaf', 'main-app', 250, { related: ['/analytics', '/reports/klima'] },
    {
      title: 'Green AI',
      intro: 'Green AI turns the tokens the gateway saved into energy, water, CO2 and trees, and shows what compression would mean at a larger scale.',
      sections: [
        ['Personal and scale', 'Personal shows what your own chats have saved. Scale projects the saving for a number of requests per day that you set with the simulator.'],
        ['How it is counted', 'Everyday comparisons, a chart of yearly electricity with and without compression, and the methodology with its sources explain how the figures are reached.'],
      ],
    },
    {
      title: 'Green AI',
      intro: 'Green AI gjør tokenene gatewayen har spart, om til energi, vann, CO2 og trær, og viser hva komprimering ville bety i større skala.',
      sections: [
        ['Personlig og skala', 'Personlig viser hva dine egne chatter har spart. Skala anslår besparelsen for et antall forespørsler per dag som du stiller inn med simulatoren.'],
        ['Slik regnes det', 'Hverdagslige sammenligninger, et diagram over årlig strømforbruk med og uten komprimering, og metoden med kildene forklarer hvordan tallene blir til.'],
      ],
    },
  ),
  record(
    '/reports', 'file-bar-chart', 'reports', 600, { related: ['/analytics', '/dashboard'] },
    {
      title: 'Reports',
      intro: 'The reports hub leads to five reports about your account: climate, total usage, models, ORVEX savings and the ESRS E1 compliance export.',
      sections: [
        ['Opening a report', 'Choose a report card to open it. Each report shows its figures on screen first, so you can check them before exporting.'],
        ['Exporting', 'Reports are saved as A4 PDF files, and the compliance report as XBRL or CSV, wherever you choose in the save dialog. Every export is written to the audit log.'],
      ],
    },
    {
      title: 'Rapporter',
      intro: 'Rapportoversikten leder til fem rapporter om kontoen din: klima, totalt forbruk, modeller, ORVEX-besparelse og ESRS E1-eksporten for bærekraftsrapportering.',
      sections: [
        ['Åpne en rapport', 'Velg et rapportkort for å åpne det. Hver rapport viser tallene på skjermen først, så du kan sjekke dem før du eksporterer.'],
        ['Eksportere', 'Rapportene lagres som PDF-filer i A4, og compliance-rapporten som XBRL eller CSV, der du velger i lagringsdialogen. Hver eksport skrives til audit-loggen.'],
      ],
    },
  ),
  record(
    '/reports/klima', 'leaf', 'reports', 610, { related: ['/green-ai', '/reports'] },
    {
      title: 'Climate report',
      intro: 'The climate report sets out the energy, CO2 and water that the gateway\'s compression saved on your account, ready to share as a PDF.',
      sections: [
        ['Contents and export', 'The report takes its figures from your account\'s latest dashboard data and shows them in the same units as the Green AI page. Export saves it as an A4 PDF.'],
      ],
    },
    {
      title: 'Klimarapport',
      intro: 'Klimarapporten viser energien, CO2 og vannet som gatewayens komprimering har spart på kontoen din, klar til å deles som PDF.',
      sections: [
        ['Innhold og eksport', 'Rapporten henter tallene fra de siste dashborddataene for kontoen og viser dem i de samme enhetene som Green AI-siden. Eksport lagrer den som en PDF i A4.'],
      ],
    },
  ),
  record(
    '/reports/total', 'file-text', 'reports', 620, { related: ['/analytics', '/reports'] },
    {
      title: 'Total report',
      intro: 'The total report sums up your account\'s usage: requests, tokens sent and saved, and what they cost, for the whole time you have used the app.',
      sections: [
        ['Figures', 'Tokens and money come from your account\'s dashboard data; money is shown in your display currency.'],
        ['Export', 'Export saves the report as an A4 PDF where you choose. The page then shows where the file was saved.'],
      ],
    },
    {
      title: 'Totalrapport',
      intro: 'Totalrapporten oppsummerer bruken av kontoen din: forespørsler, sendte og sparte tokens og hva de kostet, for hele tiden du har brukt appen.',
      sections: [
        ['Tall', 'Tokens og penger kommer fra dashborddataene for kontoen din; beløp vises i visningsvalutaen din.'],
        ['Eksport', 'Eksport lagrer rapporten som en PDF i A4 der du velger. Siden viser deretter hvor filen ble lagret.'],
      ],
    },
  ),
  record(
    '/reports/models', 'cpu', 'reports', 630, { related: ['/analytics', '/reports'] },
    {
      title: 'Models report',
      intro: 'The models report shows how your answers are spread over the models you have used, counted from the conversations stored on this computer.',
      sections: [
        ['What is counted', 'Every answer in the local database counts for the model that gave it, with its tokens, savings and cost.'],
        ['Export', 'Export saves the table as an A4 PDF where you choose. The page then shows where the file went.'],
      ],
    },
    {
      title: 'Modellrapport',
      intro: 'Modellrapporten viser hvordan svarene dine fordeler seg på modellene du har brukt, talt fra samtalene som er lagret på denne maskinen.',
      sections: [
        ['Hva som telles', 'Hvert svar i den lokale databasen teller for modellen som ga det, med tokens, besparelse og kostnad.'],
        ['Eksport', 'Eksport lagrer tabellen som en PDF i A4 der du velger. Siden viser deretter hvor filen havnet.'],
      ],
    },
  ),
  record(
    '/reports/orvex', 'gauge', 'reports', 640, { related: ['/analytics', '/lab'] },
    {
      title: 'ORVEX report',
      intro: 'The ORVEX report shows what the gateway\'s compression and recall saved on the answers stored on this computer, conversation by conversation.',
      sections: [
        ['What is counted', 'For each answer the gateway reports the tokens it saved and how many earlier messages it recalled; the report adds these up.'],
        ['Export', 'Export saves the report as an A4 PDF where you choose, and the export is noted in the audit log.'],
      ],
    },
    {
      title: 'ORVEX-rapport',
      intro: 'ORVEX-rapporten viser hva gatewayens komprimering og gjenkalling sparte på svarene som er lagret på denne maskinen, samtale for samtale.',
      sections: [
        ['Hva som telles', 'For hvert svar melder gatewayen hvor mange tokens den sparte og hvor mange tidligere meldinger den hentet fram; rapporten legger dem sammen.'],
        ['Eksport', 'Eksport lagrer rapporten som en PDF i A4 der du velger, og eksporten føres i audit-loggen.'],
      ],
    },
  ),
  record(
    '/reports/compliance', 'shield-check', 'reports', 650, { related: ['/logs/audit', '/reports'] },
    {
      title: 'Compliance report',
      intro: 'The compliance export writes your account\'s climate figures as ESRS E1 facts for a reporting period you choose, for use in sustainability reporting.',
      sections: [
        ['Period and facts', 'Choose the start and end of the period. The page shows the seven facts that will be written, with their values and units.'],
        ['Formats', 'Save the facts as an XBRL instance for reporting tools, or as CSV for a spreadsheet. Each export is recorded in the audit log.'],
      ],
    },
    {
      title: 'Compliance-rapport',
      intro: 'Compliance-eksporten skriver klimatallene for kontoen din som ESRS E1-fakta for en rapporteringsperiode du velger, til bruk i bærekraftsrapportering.',
      sections: [
        ['Periode og fakta', 'Velg start og slutt på perioden. Siden viser de sju faktaene som skrives, med verdier og enheter.'],
        ['Formater', 'Lagre faktaene som en XBRL-instans for rapporteringsverktøy, eller som CSV for et regneark. Hver eksport registreres i audit-loggen.'],
      ],
    },
  ),
  record(
    '/logs', 'list-tree', 'logs', 700, { related: ['/logs/requests', '/logs/audit', '/logs/recall'] },
    {
      title: 'Logs',
      intro: 'The logs hub leads to three logs kept on this computer: the requests you sent, the audit trail of sign-ins and exports, and the gateway\'s recalls.',
      sections: [
        ['The three logs', '• Request log: every answer with its model, tokens and cost.\n• Audit log: sign-in, sign-out and every export.\n• Recall log: which answers drew on earlier messages.\nEach can be exported as CSV.'],
      ],
    },
    {
      title: 'Logger',
      intro: 'Loggoversikten leder til tre logger som ligger på denne maskinen: forespørslene du sendte, audit-sporet for innlogginger og eksporter, og gatewayens gjenkallinger.',
      sections: [
        ['De tre loggene', '• Forespørselslogg: hvert svar med modell, tokens og kostnad.\n• Audit-logg: innlogging, utlogging og hver eksport.\n• Recall-logg: hvilke svar som bygde på tidligere meldinger.\nHver av dem kan eksporteres som CSV.'],
      ],
    },
  ),
  record(
    '/logs/requests', 'list', 'logs', 710, { related: ['/logs', '/analytics'] },
    {
      title: 'Request log',
      intro: 'The request log lists the answers stored on this computer, newest first, with the model, the tokens sent and saved, and the cost of each.',
      sections: [
        ['Reading the log', 'Each row is one answer. Savings are what the gateway removed before the request reached the model.'],
        ['Export', 'Export the log as CSV to work with it in a spreadsheet. The export is recorded in the audit log.'],
      ],
    },
    {
      title: 'Forespørselslogg',
      intro: 'Forespørselsloggen viser svarene som er lagret på denne maskinen, nyeste først, med modell, sendte og sparte tokens og kostnaden for hvert.',
      sections: [
        ['Lese loggen', 'Hver rad er ett svar. Besparelsen er det gatewayen fjernet før forespørselen nådde modellen.'],
        ['Eksport', 'Eksporter loggen som CSV for å arbeide med den i et regneark. Eksporten registreres i audit-loggen.'],
      ],
    },
  ),
  record(
    '/logs/audit', 'shield', 'logs', 720, { related: ['/logs', '/profile'] },
    {
      title: 'Audit log',
      intro: 'The audit log records who signed in or out on this computer and every report or log that was exported, with the time of each event.',
      sections: [
        ['What is recorded', 'Sign-in, sign-out and each export, with the user, the time and what was exported. The log is kept locally and can itself be exported as CSV.'],
      ],
    },
    {
      title: 'Audit-logg',
      intro: 'Audit-loggen registrerer hvem som logget inn eller ut på denne maskinen, og hver rapport eller logg som ble eksportert, med tidspunktet for hver hendelse.',
      sections: [
        ['Hva som registreres', 'Innlogging, utlogging og hver eksport, med bruker, tidspunkt og hva som ble eksportert. Loggen ligger lokalt og kan selv eksporteres som CSV.'],
      ],
    },
  ),
  record(
    '/logs/recall', 'brain', 'logs', 730, { related: ['/logs', '/lab'] },
    {
      title: 'Recall log',
      intro: 'The recall log lists the answers for which the gateway brought back earlier parts of the conversation instead of sending the whole history again.',
      sections: [
        ['Reading the log', 'Each row shows the time, the conversation with the start of the answer, how many earlier messages were recalled and the keywords used. Export it as CSV for a closer look.'],
      ],
    },
    {
      title: 'Recall-logg',
      intro: 'Recall-loggen viser svarene der gatewayen hentet fram tidligere deler av samtalen i stedet for å sende hele historikken på nytt.',
      sections: [
        ['Lese loggen', 'Hver rad viser tidspunktet, samtalen med starten av svaret, hvor mange tidligere meldinger som ble hentet fram, og nøkkelordene som ble brukt. Eksporter den som CSV for å se nærmere på den.'],
      ],
    },
  ),
  record(
    '/help', 'help-circle', 'support', 800, { keys: ['F1'], related: ['/help/demo'] },
    {
      title: 'Help',
      intro: 'The help centre is the app\'s manual: articles by topic, answers to common questions and the keyboard shortcuts, in English and Norwegian.',
      sections: [
        ['Searching', 'Type in the search field to look through article titles and texts and the questions and answers. Results show a moment after you stop typing.'],
        ['Categories', 'The chips under the search field show one topic at a time. Choose All categories to see every article again.'],
        ['Questions and answers', 'Below the articles, the FAQ answers the questions users ask most, such as how to get more credits or whether the app works offline.'],
        ['Shortcuts', 'The panel at the bottom lists the keys the app understands. "Help › Keyboard shortcuts" in the menu bar jumps straight to it.'],
      ],
      shortcuts: ['Open page-specific help'],
    },
    {
      title: 'Hjelp',
      intro: 'Hjelpesenteret er appens brukerhåndbok: artikler etter emne, svar på vanlige spørsmål og hurtigtastene, på engelsk og norsk.',
      sections: [
        ['Søke', 'Skriv i søkefeltet for å lete i artikkeltitler og -tekster og i spørsmål og svar. Treffene vises et øyeblikk etter at du slutter å skrive.'],
        ['Kategorier', 'Brikkene under søkefeltet viser ett emne om gangen. Velg Alle kategorier for å se alle artiklene igjen.'],
        ['Spørsmål og svar', 'Under artiklene svarer FAQ-en på det brukerne spør mest om, for eksempel hvordan du får flere kreditter eller om appen virker uten nett.'],
        ['Hurtigtaster', 'Panelet nederst viser tastene appen forstår. «Hjelp › Hurtigtaster» i menylinjen hopper rett dit.'],
      ],
      shortcuts: ['Åpne side-spesifikk hjelp'],
    },
  ),
  record(
    '/help/demo', 'message-square', 'support', 810, { related: ['/chat', '/help'] },
    {
      title: 'Demo messages',
      intro: 'Twenty ready-made prompts of different kinds and lengths, for trying the gateway\'s compression without having to write your own.',
      sections: [
        ['Finding a prompt', 'Filter by kind: short, business, long, reasoning, recall or Norwegian. Long prompts are folded; open one to read it all.'],
        ['Using a prompt', 'Use copies the prompt and opens Chat with it in the composer, not yet sent, so you can pick a model and change the text first.'],
      ],
    },
    {
      title: 'Demo-meldinger',
      intro: 'Tjue ferdige ledetekster av ulike slag og lengder, for å prøve gatewayens komprimering uten å måtte skrive dine egne.',
      sections: [
        ['Finne en ledetekst', 'Filtrer etter slag: korte, forretning, lange, resonnering, gjenkalling eller norsk. Lange ledetekster er foldet sammen; åpne en for å lese alt.'],
        ['Bruke en ledetekst', 'Bruk kopierer ledeteksten og åpner Chat med den i skrivefeltet, ennå ikke sendt, så du kan velge modell og endre teksten først.'],
      ],
    },
  ),
  record(
    '/quickchat', 'zap', 'main-app', 260, { keys: ['Alt+L', 'Enter', 'Esc'], related: ['/chat'] },
    {
      title: 'QuickChat',
      intro: 'QuickChat is a small window that floats above your other programs. Press Alt+L anywhere to ask a quick question without switching to the main window.',
      sections: [
        ['Asking', 'Type a question and press Enter. The answer comes in one piece, without streaming, from the default model.'],
        ['Where it is kept', 'Each question and its answer is saved as a conversation of its own, marked with ⚡, and can be opened in the main window to continue there.'],
        ['Closing', 'Press Esc or Alt+L again to hide the window. It keeps your last answer until you ask the next question.'],
      ],
      shortcuts: ['Open/close QuickChat', 'Send message', 'Close QuickChat'],
    },
    {
      title: 'QuickChat',
      intro: 'QuickChat er et lite vindu som ligger over de andre programmene dine. Trykk Alt+L hvor som helst for å stille et kjapt spørsmål uten å bytte til hovedvinduet.',
      sections: [
        ['Spørre', 'Skriv et spørsmål og trykk Enter. Svaret kommer i ett stykke, uten strømming, fra standardmodellen.'],
        ['Hvor det lagres', 'Hvert spørsmål med svar lagres som en egen samtale, merket med ⚡, og kan åpnes i hovedvinduet for å fortsette der.'],
        ['Lukke', 'Trykk Esc eller Alt+L igjen for å skjule vinduet. Det beholder det siste svaret til du stiller neste spørsmål.'],
      ],
      shortcuts: ['Åpne/lukke QuickChat', 'Send melding', 'Lukk QuickChat'],
    },
  ),
];
