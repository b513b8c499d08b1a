// The help centre's built-in articles and questions, in both languages.
// Categories, sort orders and icons are shared; only the texts differ.

export interface ArticleShape {
  category: string;
  sortOrder: number;
  icon: string;
}

export const ARTICLE_SHAPES: readonly ArticleShape[] = [
  { category: 'getting-started', sortOrder: 100, icon: 'info' },
  { category: 'getting-started', sortOrder: 110, icon: 'user' },
  { category: 'getting-started', sortOrder: 120, icon: 'layout' },
  { category: 'chat', sortOrder: 200, icon: 'message-square' },
  { category: 'chat', sortOrder: 210, icon: 'zap' },
  { category: 'chat', sortOrder: 220, icon: 'brain' },
  { category: 'models', sortOrder: 300, icon: 'sliders-horizontal' },
  { category: 'models', sortOrder: 310, icon: 'key' },
  { category: 'savings', sortOrder: 400, icon: 'sliders-horizontal' },
  { category: 'savings', sortOrder: 410, icon: 'zap' },
  { category: 'knowledge-base', sortOrder: 500, icon: 'book-open' },
  { category: 'knowledge-base', sortOrder: 510, icon: 'pin' },
  { category: 'lab', sortOrder: 600, icon: 'flask-conical' },
  { category: 'lab', sortOrder: 610, icon: 'target' },
  { category: 'analytics', sortOrder: 700, icon: 'bar-chart-3' },
  { category: 'settings', sortOrder: 800, icon: 'settings' },
  { category: 'settings', sortOrder: 810, icon: 'palette' },
  { category: 'profile', sortOrder: 900, icon: 'user' },
  { category: 'profile', sortOrder: 910, icon: 'log-out' },
  { category: 'quickchat', sortOrder: 1000, icon: 'zap' },
  { category: 'troubleshooting', sortOrder: 1100, icon: 'wifi-off' },
  { category: 'troubleshooting', sortOrder: 1110, icon: 'clock' },
  { category: 'troubleshooting', sortOrder: 1120, icon: 'alert-triangle' },
  { category: 'troubleshooting', sortOrder: 1130, icon: 'keyboard' },
];

export const FAQ_SORT_ORDERS: readonly number[] = [10, 20, 30, 40, 50, 60, 70, 80, 90, 100];

/** [title, body] in the order of ARTICLE_SHAPES. */
export type ArticleTexts = readonly (readonly [string, string])[];
/** [question, answer] in the order of FAQ_SORT_ORDERS. */
export type FaqTexts = readonly (readonly [string, string])[];

export const ARTICLES_EN: ArticleTexts = [
  [
    'What is Vanto Desktop Command?',
    'Vanto Desktop Command is a desktop app for chatting with language models from several providers through Quorlan\'s gateway.\n\nThe gateway compresses what is sent to the model and recalls only the parts of a conversation that matter, so every answer costs fewer tokens. Under each answer you see how many tokens and how much money were saved.\n\nBesides the chat, the app keeps a local knowledge base, dashboards of your spending and savings, climate reports, a lab of ready-made tests and this help centre.',
  ],
  [
    'Signing in for the first time',
    'You sign in with your Quorlan account through your web browser; the app never asks for your password.\n\n1. Press "Sign in with Quorlan".\n2. Your default browser opens Quorlan\'s sign-in page. Sign in there.\n3. The browser tells you to return to the app, which continues on its own.\n4. The first time, choose how you want to pay: Vanto Credits or your own provider keys.\n\nIf the browser does not open, check that a default web browser is set in your desktop\'s settings and press the button again.',
  ],
  [
    'Understanding the interface',
    'The window has the same parts on every page:\n\n• The title bar at the top shows your balance. Click it to open the credit balance; the round arrow refreshes your account, and the question mark opens help for the page.\n• The menu bar below it holds File, Edit, View, Settings and Help.\n• The sidebar on the left groups the pages under Tools, Economy, and Reports and logs. Its top button narrows it to icons.\n• The footer shows whether the Quorlan service can be reached.\n\nThe chat page replaces the sidebar with your list of conversations.',
  ],
  [
    'Sending messages',
    'Type your message in the box at the bottom of the chat page and press Enter. Shift+Enter starts a new line without sending.\n\nThe answer appears word by word as the model writes it. A stop button lets you end an answer early; what arrived so far is kept.\n\nTo give the model a file, drop it anywhere on the chat page. Its text is attached to your next message. Ctrl+N starts a new conversation from anywhere in the app.',
  ],
  [
    'Quick Commands',
    'Quick commands put a ready-made instruction in front of what you type, so you need not write it every time.\n\n1. Press the Quick commands button beside the message box.\n2. Choose a command, for example Brief, Bullet points, Summarize or Fix grammar.\n3. Its instruction appears at the start of the box. Write or paste your text after it and press Enter.\n\nThe same commands are in the QuickChat window, in a compact menu beside its input.',
  ],
  [
    'Recall Badge and ORVEX memory',
    'ORVEX is the gateway\'s memory. Instead of sending the whole conversation with every message, it keeps a compact memory of it and brings back only the earlier messages that matter for the new question.\n\nWhen an answer used such recalled messages, a recall badge shows under it with the number of messages recalled. Click the badge to see the keywords that triggered the recall.\n\nThe memory graph on the chat page shows how large the context was for each answer, and the Recall log under Logs lists every answer that used recall.',
  ],
  [
    'Switching AI models',
    'The model selector at the top of the chat page lists the models your account may use, grouped by provider.\n\n1. Open the selector.\n2. Pick a model. The next message goes to that model.\n\nYou can change the model in the middle of a conversation; the history goes along. Under Settings › Models you can mark favourites with a star and hide models you never use, so the list stays short. Prices per thousand tokens are shown there too.',
  ],
  [
    'Payment modes: Vanto Credits vs Own Key',
    'There are two ways to pay for answers:\n\n• Vanto Credits: prepaid credits that Quorlan draws from as you chat. You buy them in your browser from the Credit balance page.\n• Own key: you add API keys from providers you already pay, and chat traffic for those providers uses your keys.\n\nIn both modes the gateway compresses your requests, and the savings are shown per answer. You choose the mode when you first sign in and can switch it later under Settings, on the Billing tab.',
  ],
  [
    'Token Budget Slider',
    'The budget slider under the message box tells the gateway how to weigh saving tokens against the quality of the answer.\n\n• Level 1, at the left, saves the most tokens.\n• Level 5, at the right, gives the model the most context.\n• The levels between are steps on the way.\n\nThe level applies to the messages you send from then on. For everyday questions a low level is usually enough; raise it for work where every detail of a long conversation matters.',
  ],
  [
    'How ORVEX saves tokens',
    'A plain chat sends the whole conversation to the model with every message, so each answer costs more than the one before.\n\nORVEX, the gateway\'s compression, keeps the context nearly flat instead: it sends a compact memory of the conversation and recalls only the earlier messages the new question needs.\n\nThe gateway reports for each answer how many tokens were saved, and the app adds them up per conversation, on the dashboard and in the reports. The scaling chart under Analytics shows the difference for your current conversation.',
  ],
  [
    'Uploading documents',
    'The knowledge base keeps reference texts on your computer. To add one, open Knowledge Base in the sidebar and choose how:\n\n• Web address: paste an address and the page\'s text is fetched and stored.\n• Bookmarks: pick a page from your browser\'s bookmarks.\n• Files: choose one or more text, Markdown, JSON, CSV, log or PDF files. A PDF is stored as its text.\n\nDocuments are stored in the app\'s local database, for your user only. They are never uploaded on their own.',
  ],
  [
    'Pinning documents as context',
    'A pinned document is sent along with every chat message, so the model can answer from it.\n\n1. Open Knowledge Base.\n2. Press the pin of a document. Pinned documents are marked.\n3. Chat as usual; the pinned text goes with each message as extra context.\n\nPinned documents are joined newest first, up to 200,000 characters. What does not fit is cut off, and the app says so in the context. Pinned text costs tokens on every message, so unpin documents the conversation no longer needs.',
  ],
  [
    'Scalability testing',
    'The lab\'s scalability tests show that the cost of a message stays flat as a conversation grows.\n\n1. Open Lab and choose a test such as "O(1) token-bounded proof" or "ORVEX memory bounds proof".\n2. Read its description and estimated cost, and choose the model it runs on.\n3. Start it and follow the log.\n\nWhen it finishes, the verdict, the figures and a chart show how the context size behaved message by message. Tests are billed like ordinary chat.',
  ],
  [
    'Recall accuracy testing',
    'The "Recall accuracy" test checks that the gateway\'s memory brings back the right facts.\n\nIt plants facts early in a conversation, talks about other things, and then asks about the facts again. The verdict tells how many were recalled correctly, and the log shows every question and answer.\n\nYou can export a finished run as a JSON file, and the last five runs of each test stay listed on the lab page so you can compare models.',
  ],
  [
    'Understanding your analytics dashboard',
    'Two pages show your figures:\n\n• Dashboard: your balance, what you have spent and saved, usage over the last 30 days and the environmental impact of the saved tokens.\n• Analytics: spending, your savings and Quorlan\'s share for the last 7 days, 30 days or all time, with charts of compression per turn and your longest conversations.\n\nFigures come from your Quorlan account. If they cannot be fetched, the pages fall back to what is stored on this computer and say so.',
  ],
  [
    'Account & API keys',
    'Your account is managed on Quorlan\'s account site; the Profile page links to it.\n\nIf you pay with your own keys, add them under My API Keys or on a provider\'s page under Providers:\n\n1. Choose the provider.\n2. Paste the key from the provider\'s own site and save.\n3. Press Test to check that the provider accepts it.\n\nQuorlan\'s service stores the keys for your account and only shows their first characters. Keys for OpenAI and Anthropic are also kept in your desktop\'s keyring, never in plain files.',
  ],
  [
    'Theme, language, and appearance',
    'Open Settings › Appearance to change how the app looks:\n\n• Theme: dark or light. The moon and sun button in the title bar switches it too.\n• Language: English or Norwegian. All pages and help texts follow at once.\n• Display currency: automatic, or NOK, SEK, DKK, USD or EUR.\n• The savings box: show or hide it.\n\nYour choices are saved to your account and follow you to other computers.',
  ],
  [
    'Viewing your profile',
    'The Profile page, also the Profile tab of Settings, shows your account as Quorlan knows it:\n\n• your name, e-mail address and account type;\n• your credit balance, with a gauge against your warning levels;\n• your advisor status;\n• how often the app refreshes your account;\n• links to the account site and downloads of your usage (CSV) and account data (JSON).\n\nThe log-out button is at the bottom.',
  ],
  [
    'Logging out',
    'To log out, press Log out at the bottom of the sidebar or on the Profile page, and confirm.\n\nLogging out ends your session on this computer and removes the saved sign-in from your desktop\'s keyring. Conversations stored in your account come back the next time you sign in, on this or any other computer.\n\nMessages that were waiting to be sent to your account are kept for you until you sign in again.',
  ],
  [
    'Using QuickChat (Alt+L)',
    'QuickChat is a small window that floats above your other programs, for a quick question without switching to the main window.\n\n1. Press Alt+L anywhere on the desktop.\n2. Type your question and press Enter. The answer arrives in one piece.\n3. Press Esc or Alt+L to hide the window again.\n\nEach question and answer is saved as a conversation of its own, marked with ⚡. The button at the top right opens it in the main window, where you can continue the conversation.',
  ],
  [
    'Connection issues',
    'The dot in the footer shows whether the Quorlan service can be reached: green when it can, red when it cannot.\n\nIf it stays red:\n\n1. Check that this computer is online, for example by opening a web page.\n2. If your network needs a proxy, make sure your desktop\'s proxy settings allow the app through.\n3. Wait a moment; the app keeps trying on its own.\n\nChanges made while offline, such as renamed conversations, wait in the outbox and are sent once the connection is back.',
  ],
  [
    'Slow responses',
    'Most of the time an answer starts within seconds. When it does not:\n\n• Large models and long answers take longer; try a smaller model for quick questions.\n• Many pinned documents make every request bigger; unpin what you do not need.\n• If the rate-limit banner shows, wait the seconds it counts down.\n\nIf a model has not answered after two minutes, the app stops the request and says so, and you can send again.',
  ],
  [
    'Missing savings data',
    'Savings figures come from the gateway with each answer. If they are missing:\n\n• Answers sent straight to a provider, without the gateway, have no savings to report.\n• Your first message in a conversation has nothing to compress yet, so it saves little or nothing.\n• Dashboard figures come from your account; press the refresh arrow in the title bar to fetch them again.\n\nIf the dashboard shows an error, the service may be unreachable; the figures come back once it answers.',
  ],
  [
    'QuickChat not appearing',
    'If Alt+L does not open QuickChat:\n\n1. Make sure the app is running; the shortcut works only while it is.\n2. Check whether another program already uses Alt+L. Only one program can have a desktop-wide shortcut.\n3. On a Wayland desktop, programs may not be allowed to listen for keys across the whole desktop; log in to an X11 session to use the shortcut.\n\nThe footer of the main window shows the shortcut as a reminder.',
  ],
];

export const FAQ_EN: FaqTexts = [
  [
    'Is my data sent to Quorlan servers?',
    'Your chat messages go through Quorlan\'s gateway to the model you chose, and your conversations are stored in your account so they follow you; your knowledge base stays in the app\'s local database and leaves this computer only as pinned context inside your messages.',
  ],
  [
    'Can I use TVK without an internet connection?',
    'No, answers come from models on the internet, so chatting needs a connection; without one you can still read your stored conversations and local pages, and changes wait in the outbox until the connection is back.',
  ],
  [
    'How do I get more credits?',
    'Open Credit balance, press the buy button, choose an amount and finish the payment on Quorlan\'s checkout page in your browser; the new balance shows when you come back, and auto top-up under Settings can buy credits for you when the balance runs low.',
  ],
  [
    'What happens when I run out of credits?',
    'The app warns you as your balance falls below the warning and critical levels; when it is empty, new answers are refused and the app offers to buy more credits, while your conversations and settings stay as they are.',
  ],
  [
    'Are my API keys stored securely?',
    'Yes, Quorlan\'s service stores your provider keys for your account and shows only their first characters, and the copies the app keeps on this computer are in your desktop\'s keyring, never in plain files or logs.',
  ],
  [
    'Can I export my conversations?',
    'Yes, choose File › Export conversation… or use a conversation\'s menu in the chat list to save it as a JSON file where you choose, and the Logs pages export your requests, audit events and recalls as CSV.',
  ],
  [
    'How do I update TVK to a new version?',
    'The app checks for a new version on its own and downloads it in the background; a banner then says it is ready, and it installs when you restart the app or press the banner\'s install button.',
  ],
  [
    'What is the difference between ORVEX and a regular API proxy?',
    'A regular proxy passes your whole conversation on with every message, while ORVEX compresses it and recalls only the earlier messages that matter, so the cost per message stays nearly flat as a conversation grows.',
  ],
  [
    'Can I use multiple AI providers at the same time?',
    'Yes, the model selector lists models from every provider your account may use, you can switch between them within one conversation, and in own-key mode you add one key per provider.',
  ],
  [
    'Does TVK work on macOS or Linux?',
    'This version runs on Linux desktops, where it is installed from a Debian package; your account, conversations and settings are the same on every computer you sign in on.',
  ],
];

export const ARTICLES_NB: ArticleTexts = [
  [
    'Hva er Vanto Desktop Command?',
    'Vanto Desktop Command er en skrivebordsapp for å chatte med språkmodeller fra flere leverandører gjennom Quorlans gateway.\n\nGatewayen komprimerer det som sendes til modellen og henter bare fram de delene av samtalen som betyr noe, så hvert svar koster færre tokens. Under hvert svar ser du hvor mange tokens og hvor mye penger som ble spart.\n\nI tillegg til chatten har appen en lokal kunnskapsbase, oversikter over forbruk og besparelse, klimarapporter, en lab med ferdige tester og dette hjelpesenteret.',
  ],
  [
    'Logge inn for første gang',
    'Du logger inn med Quorlan-kontoen din gjennom nettleseren; appen spør aldri etter passordet ditt.\n\n1. Trykk «Logg inn med Quorlan».\n2. Standardnettleseren åpner innloggingssiden til Quorlan. Logg inn der.\n3. Nettleseren ber deg gå tilbake til appen, som fortsetter av seg selv.\n4. Første gang velger du hvordan du vil betale: Vanto-kreditter eller egne leverandørnøkler.\n\nÅpnes ikke nettleseren, sjekk at en standardnettleser er valgt i skrivebordsinnstillingene, og trykk på knappen igjen.',
  ],
  [
    'Forstå grensesnittet',
    'Vinduet har de samme delene på alle sider:\n\n• Tittellinjen øverst viser saldoen din. Klikk på den for å åpne kredittsaldoen; den runde pilen oppdaterer kontoen, og spørsmålstegnet åpner hjelp for siden.\n• Menylinjen under har Fil, Rediger, Vis, Innstillinger og Hjelp.\n• Sidefeltet til venstre samler sidene under Verktøy, Økonomi og Rapporter og logger. Knappen øverst gjør det smalt, med bare ikoner.\n• Bunnlinjen viser om Quorlan-tjenesten kan nås.\n\nPå chatsiden erstattes sidefeltet av listen over samtalene dine.',
  ],
  [
    'Sende meldinger',
    'Skriv meldingen i feltet nederst på chatsiden og trykk Enter. Shift+Enter gir ny linje uten å sende.\n\nSvaret kommer ord for ord mens modellen skriver. Med stoppknappen kan du avslutte et svar tidlig; det som har kommet, beholdes.\n\nVil du gi modellen en fil, slipper du den hvor som helst på chatsiden. Teksten legges ved neste melding. Ctrl+N starter en ny samtale fra hvor som helst i appen.',
  ],
  [
    'Hurtigkommandoer',
    'Hurtigkommandoer setter en ferdig instruksjon foran det du skriver, så du slipper å skrive den hver gang.\n\n1. Trykk på knappen Hurtigkommandoer ved siden av meldingsfeltet.\n2. Velg en kommando, for eksempel Kort, Punktliste, Oppsummer eller Rett språket.\n3. Instruksjonen havner først i feltet. Skriv eller lim inn teksten etter den og trykk Enter.\n\nDe samme kommandoene finnes i QuickChat-vinduet, i en kompakt meny ved siden av inndatafeltet.',
  ],
  [
    'Recall-badge og ORVEX-minne',
    'ORVEX er gatewayens minne. I stedet for å sende hele samtalen med hver melding holder det et kompakt minne av den og henter bare fram de tidligere meldingene som betyr noe for det nye spørsmålet.\n\nNår et svar brukte slike meldinger, vises en recall-badge under det med antallet meldinger som ble hentet fram. Klikk på badgen for å se nøkkelordene som utløste gjenkallingen.\n\nMinnegrafen på chatsiden viser hvor stor konteksten var for hvert svar, og Recall-loggen under Logger viser alle svar som brukte gjenkalling.',
  ],
  [
    'Bytte AI-modell',
    'Modellvelgeren øverst på chatsiden viser modellene kontoen din kan bruke, gruppert etter leverandør.\n\n1. Åpne velgeren.\n2. Velg en modell. Neste melding går til den modellen.\n\nDu kan bytte modell midt i en samtale; historikken følger med. Under Innstillinger › Modeller kan du merke favoritter med stjerne og skjule modeller du aldri bruker, så listen holder seg kort. Der står også prisene per tusen tokens.',
  ],
  [
    'Betalingsmoduser: Vanto-kreditter vs Egen nøkkel',
    'Det finnes to måter å betale for svar på:\n\n• Vanto-kreditter: forhåndsbetalte kreditter som Quorlan trekker fra mens du chatter. Du kjøper dem i nettleseren fra siden Kredittsaldo.\n• Egen nøkkel: du legger inn API-nøkler fra leverandører du allerede betaler, og chatten mot disse leverandørene bruker nøklene dine.\n\nI begge modusene komprimerer gatewayen forespørslene, og besparelsen vises for hvert svar. Du velger modus første gang du logger inn og kan bytte senere under Innstillinger, på fanen Fakturering.',
  ],
  [
    'Token Budget-slider',
    'Budsjettglideren under meldingsfeltet forteller gatewayen hvordan den skal veie sparte tokens mot kvaliteten i svaret.\n\n• Nivå 1, helt til venstre, sparer flest tokens.\n• Nivå 5, helt til høyre, gir modellen mest kontekst.\n• Nivåene imellom er trinn på veien.\n\nNivået gjelder meldingene du sender fra da av. Til hverdagsspørsmål holder et lavt nivå som regel; skru det opp for arbeid der hver detalj i en lang samtale betyr noe.',
  ],
  [
    'Hvordan ORVEX sparer tokens',
    'En vanlig chat sender hele samtalen til modellen med hver melding, så hvert svar koster mer enn det forrige.\n\nORVEX, gatewayens komprimering, holder i stedet konteksten nesten flat: den sender et kompakt minne av samtalen og henter bare fram de tidligere meldingene det nye spørsmålet trenger.\n\nGatewayen melder for hvert svar hvor mange tokens som ble spart, og appen summerer dem per samtale, på dashbordet og i rapportene. Skaleringsdiagrammet under Analyse viser forskjellen for samtalen du er i.',
  ],
  [
    'Laste opp dokumenter',
    'Kunnskapsbasen holder referansetekster på datamaskinen din. Åpne Kunnskapsbase i sidefeltet og velg hvordan du vil legge til:\n\n• Nettadresse: lim inn en adresse, så hentes og lagres teksten på siden.\n• Bokmerker: velg en side fra bokmerkene i nettleseren.\n• Filer: velg én eller flere tekst-, Markdown-, JSON-, CSV-, logg- eller PDF-filer. En PDF lagres som teksten sin.\n\nDokumentene lagres i appens lokale database, bare for din bruker. De lastes aldri opp for seg selv.',
  ],
  [
    'Feste dokumenter som kontekst',
    'Et festet dokument sendes med hver chatmelding, slik at modellen kan svare ut fra det.\n\n1. Åpne Kunnskapsbase.\n2. Trykk på nålen ved et dokument. Festede dokumenter er merket.\n3. Chat som vanlig; den festede teksten følger hver melding som ekstra kontekst.\n\nFestede dokumenter slås sammen med de nyeste først, opptil 200 000 tegn. Det som ikke får plass, kuttes, og appen sier fra om det i konteksten. Festet tekst koster tokens på hver melding, så løsne dokumenter samtalen ikke lenger trenger.',
  ],
  [
    'Skaleringstest',
    'Labens skaleringstester viser at kostnaden per melding holder seg flat når en samtale vokser.\n\n1. Åpne Lab og velg en test, for eksempel «O(1) token-bounded proof» eller «ORVEX memory bounds proof».\n2. Les beskrivelsen og den anslåtte kostnaden, og velg modellen testen skal kjøre på.\n3. Start den og følg loggen.\n\nNår den er ferdig, viser dommen, tallene og et diagram hvordan kontekststørrelsen utviklet seg melding for melding. Testene faktureres som vanlig chat.',
  ],
  [
    'Recall-nøyaktighetstest',
    'Testen «Recall accuracy» sjekker at gatewayens minne henter fram de riktige faktaene.\n\nDen planter fakta tidlig i en samtale, snakker om andre ting og spør så om faktaene igjen. Dommen forteller hvor mange som ble husket riktig, og loggen viser hvert spørsmål og svar.\n\nDu kan eksportere en ferdig kjøring som en JSON-fil, og de fem siste kjøringene av hver test står på labsiden så du kan sammenligne modeller.',
  ],
  [
    'Forstå analysedashbordet',
    'To sider viser tallene dine:\n\n• Oversikt: saldo, hva du har brukt og spart, forbruket de siste 30 dagene og miljøeffekten av de sparte tokenene.\n• Analyse: forbruk, din besparelse og Quorlans andel for siste 7 dager, 30 dager eller hele tiden, med diagrammer over komprimering per tur og de lengste samtalene dine.\n\nTallene kommer fra Quorlan-kontoen din. Kan de ikke hentes, bruker sidene det som er lagret på denne maskinen, og sier fra om det.',
  ],
  [
    'Konto og API-nøkler',
    'Kontoen din styres på Quorlans kontoside; Profil-siden lenker dit.\n\nBetaler du med egne nøkler, legger du dem inn under Mine API-nøkler eller på en leverandørs side under Leverandører:\n\n1. Velg leverandør.\n2. Lim inn nøkkelen fra leverandørens egen nettside og lagre.\n3. Trykk Test for å sjekke at leverandøren godtar den.\n\nQuorlans tjeneste lagrer nøklene for kontoen din og viser bare de første tegnene. Nøkler for OpenAI og Anthropic ligger også i skrivebordets nøkkelring, aldri i vanlige filer.',
  ],
  [
    'Tema, språk og utseende',
    'Åpne Innstillinger › Utseende for å endre hvordan appen ser ut:\n\n• Tema: mørkt eller lyst. Måne- og solknappen i tittellinjen bytter også.\n• Språk: engelsk eller norsk. Alle sider og hjelpetekster følger med en gang.\n• Visningsvaluta: automatisk, eller NOK, SEK, DKK, USD eller EUR.\n• Sparefeltet: vis eller skjul det.\n\nValgene lagres på kontoen din og følger deg til andre maskiner.',
  ],
  [
    'Se profilen din',
    'Profil-siden, som også er Profil-fanen i Innstillinger, viser kontoen din slik Quorlan kjenner den:\n\n• navn, e-postadresse og kontotype;\n• kredittsaldoen, med en måler mot varselnivåene dine;\n• rådgiverstatusen din;\n• hvor ofte appen oppdaterer kontoen;\n• lenker til kontosiden og nedlasting av forbruket (CSV) og kontodataene (JSON).\n\nUtloggingsknappen står nederst.',
  ],
  [
    'Logge ut',
    'For å logge ut trykker du Logg ut nederst i sidefeltet eller på Profil-siden, og bekrefter.\n\nUtlogging avslutter økten på denne maskinen og fjerner den lagrede innloggingen fra skrivebordets nøkkelring. Samtaler som er lagret på kontoen din, kommer tilbake neste gang du logger inn, på denne eller en annen maskin.\n\nMeldinger som ventet på å bli sendt til kontoen din, tas vare på til du logger inn igjen.',
  ],
  [
    'Bruke QuickChat (Alt+L)',
    'QuickChat er et lite vindu som ligger over de andre programmene dine, for et kjapt spørsmål uten å bytte til hovedvinduet.\n\n1. Trykk Alt+L hvor som helst på skrivebordet.\n2. Skriv spørsmålet og trykk Enter. Svaret kommer i ett stykke.\n3. Trykk Esc eller Alt+L for å skjule vinduet igjen.\n\nHvert spørsmål med svar lagres som en egen samtale, merket med ⚡. Knappen øverst til høyre åpner den i hovedvinduet, der du kan fortsette samtalen.',
  ],
  [
    'Tilkoblingsproblemer',
    'Prikken i bunnlinjen viser om Quorlan-tjenesten kan nås: grønn når den kan, rød når den ikke kan.\n\nHolder den seg rød:\n\n1. Sjekk at maskinen er på nett, for eksempel ved å åpne en nettside.\n2. Trenger nettverket en proxy, sørg for at proxyinnstillingene på skrivebordet slipper appen gjennom.\n3. Vent litt; appen prøver igjen av seg selv.\n\nEndringer du gjør uten nett, som samtaler med nytt navn, venter i utboksen og sendes når forbindelsen er tilbake.',
  ],
  [
    'Trege svar',
    'Som regel begynner et svar i løpet av noen sekunder. Når det ikke gjør det:\n\n• Store modeller og lange svar tar lengre tid; prøv en mindre modell til kjappe spørsmål.\n• Mange festede dokumenter gjør hver forespørsel større; løsne det du ikke trenger.\n• Vises banneret om forespørselsgrense, vent de sekundene det teller ned.\n\nHar en modell ikke svart etter to minutter, stopper appen forespørselen og sier fra, og du kan sende på nytt.',
  ],
  [
    'Manglende sparedata',
    'Besparelsen kommer fra gatewayen med hvert svar. Mangler den:\n\n• Svar som går rett til en leverandør, utenom gatewayen, har ingen besparelse å melde.\n• Den første meldingen i en samtale har ennå ingenting å komprimere, så den sparer lite eller ingenting.\n• Tallene på oversikten kommer fra kontoen din; trykk på oppdateringspilen i tittellinjen for å hente dem på nytt.\n\nViser oversikten en feil, kan tjenesten være utilgjengelig; tallene kommer tilbake når den svarer.',
  ],
  [
    'QuickChat vises ikke',
    'Åpner ikke Alt+L QuickChat:\n\n1. Sjekk at appen kjører; snarveien virker bare da.\n2. Sjekk om et annet program allerede bruker Alt+L. Bare ett program kan ha en snarvei for hele skrivebordet.\n3. På et Wayland-skrivebord får programmer ofte ikke lytte etter taster på hele skrivebordet; logg inn i en X11-økt for å bruke snarveien.\n\nBunnlinjen i hovedvinduet viser snarveien som en påminnelse.',
  ],
];

export const FAQ_NB: FaqTexts = [
  [
    'Sendes dataene mine til Quorlan-servere?',
    'Chatmeldingene dine går gjennom Quorlans gateway til modellen du valgte, og samtalene lagres på kontoen din så de følger deg; kunnskapsbasen ligger i appens lokale database og forlater maskinen bare som festet kontekst i meldingene dine.',
  ],
  [
    'Kan jeg bruke TVK uten internettforbindelse?',
    'Nei, svarene kommer fra modeller på internett, så chatten trenger forbindelse; uten nett kan du likevel lese lagrede samtaler og lokale sider, og endringer venter i utboksen til forbindelsen er tilbake.',
  ],
  [
    'Hvordan får jeg flere kreditter?',
    'Åpne Kredittsaldo, trykk på kjøpsknappen, velg et beløp og fullfør betalingen på Quorlans betalingsside i nettleseren; den nye saldoen vises når du kommer tilbake, og automatisk påfylling under Innstillinger kan kjøpe kreditter for deg når saldoen blir lav.',
  ],
  [
    'Hva skjer når jeg går tom for kreditter?',
    'Appen varsler deg når saldoen faller under varsel- og kritisk-nivået; når den er tom, avvises nye svar og appen tilbyr å kjøpe flere kreditter, mens samtalene og innstillingene dine blir som de er.',
  ],
  [
    'Er API-nøklene mine lagret sikkert?',
    'Ja, Quorlans tjeneste lagrer leverandørnøklene for kontoen din og viser bare de første tegnene, og kopiene appen har på denne maskinen ligger i skrivebordets nøkkelring, aldri i vanlige filer eller logger.',
  ],
  [
    'Kan jeg eksportere samtalene mine?',
    'Ja, velg Fil › Eksporter samtale… eller bruk menyen til en samtale i chatlisten for å lagre den som en JSON-fil der du vil, og Logger-sidene eksporterer forespørsler, audit-hendelser og gjenkallinger som CSV.',
  ],
  [
    'Hvordan oppdaterer jeg TVK til en ny versjon?',
    'Appen ser selv etter nye versjoner og laster dem ned i bakgrunnen; et banner sier så fra at den er klar, og den installeres når du starter appen på nytt eller trykker på installeringsknappen i banneret.',
  ],
  [
    'Hva er forskjellen mellom ORVEX og en vanlig API-proxy?',
    'En vanlig proxy sender hele samtalen videre med hver melding, mens ORVEX komprimerer den og henter bare fram de tidligere meldingene som betyr noe, så kostnaden per melding holder seg nesten flat når samtalen vokser.',
  ],
  [
    'Kan jeg bruke flere AI-leverandører samtidig?',
    'Ja, modellvelgeren viser modeller fra alle leverandørene kontoen din kan bruke, du kan bytte mellom dem i samme samtale, og med egen nøkkel legger du inn én nøkkel per leverandør.',
  ],
  [
    'Fungerer TVK på macOS eller Linux?',
    'Denne versjonen kjører på Linux-skrivebord, der den installeres fra en Debian-pakke; kontoen, samtalene og innstillingene dine er de samme på alle maskiner du logger inn på.',
  ],
];
