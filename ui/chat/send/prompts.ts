// Fixed texts and numbers of the composer: the system prompt, the quick
// commands and the text-file extensions.

export const STREAM_WATCHDOG_MS = 120_000;
export const TYPEWRITER_TICK_MS = 16;
export const ATTACHMENT_LIMIT_BYTES = 10_485_760;
export const AUTO_TITLE_USER_TURNS = 5;
export const SAVE_OK_VISIBLE_MS = 6_000;
export const SAVE_ERR_VISIBLE_MS = 12_000;
export const INPUT_MAX_HEIGHT_PX = 120;
/** How often an answer being streamed is written to disk, at most. */
export const PARTIAL_STORE_MS = 1_000;

const SYSTEM_PROMPT_NB = [
  'Du kjører inne i Vanto Desktop Command (TVK) — en skrivebordsklient fra Quorlan AS for LLM-samtaler.',
  'Når brukeren nevner disse begrepene, referer de til TVK-spesifikke konsepter (ikke vanlige algoritmer eller standarder):',
  '- **KVR** = Knowledge Verification Rating: Quorlan sitt tillitsverifiseringssystem som scorer AI-svar (confidence, alignment, kilder).',
  '- **ORVEX** = Quorlan sin komprimeringsmotor som typisk reduserer token-forbruk 60-90% via O(1)-minnehåndtering og kontekst-recall.',
  '- **Vanto** / **Quorlan** = selskapet og SaaS-platformen.',
  '- **TVK** = denne skrivebordsappen (Vanto Desktop Command).',
  'Hvis en forkortelse er tvetydig og konteksten er TVK, velg TVK-betydningen. Svar alltid på norsk med mindre brukeren bytter språk.',
];

const SYSTEM_PROMPT_EN = [
  'You are running inside Vanto Desktop Command (TVK) — a desktop client from Quorlan AS for LLM conversations.',
  'When the user mentions these terms, they refer to TVK-specific concepts (not generic algorithms or standards):',
  '- **KVR** = Knowledge Verification Rating: Quorlan’s trust-verification system that scores AI responses (confidence, alignment, sources).',
  '- **ORVEX** = Quorlan’s compression engine that typically cuts token usage 60-90% via O(1) memory and context recall.',
  '- **Vanto** / **Quorlan** = the company and SaaS platform.',
  '- **TVK** = this desktop app (Vanto Desktop Command).',
  'If an acronym is ambiguous and the context is TVK, pick the TVK meaning. Answer in English unless the user switches language.',
];

export function buildTvkSystemPrompt(language: string): string {
  return (language === 'nb' ? SYSTEM_PROMPT_NB : SYSTEM_PROMPT_EN).join('\n');
}

export const PINNED_CONTEXT_PREFIX = 'Use the following reference documents as context:\n\n';

export interface QuickCommand {
  id: string;
  labelKey: string;
  descriptionKey: string | null;
  prefix: string;
}

export const QUICK_COMMANDS: readonly QuickCommand[] = [
  { id: 'brief', labelKey: 'chat.cmdBrief', descriptionKey: 'chat.cmdBriefDesc', prefix: 'Answer briefly in 1-2 sentences: ' },
  { id: 'detailed', labelKey: 'chat.cmdDetailed', descriptionKey: 'chat.cmdDetailedDesc', prefix: 'Give a thorough, detailed explanation: ' },
  { id: 'bullets', labelKey: 'chat.cmdBullets', descriptionKey: 'chat.cmdBulletsDesc', prefix: 'Answer in bullet points: ' },
  { id: 'code', labelKey: 'chat.cmdCode', descriptionKey: 'chat.cmdCodeDesc', prefix: 'Give only the code, no explanation: ' },
  { id: 'explain', labelKey: 'chat.cmdExplain', descriptionKey: 'chat.cmdExplainDesc', prefix: 'Explain this simply for a beginner: ' },
  { id: 'translate-en', labelKey: 'chat.cmdTranslateEn', descriptionKey: null, prefix: 'Translate the following to English: ' },
  { id: 'translate-nb', labelKey: 'chat.cmdTranslateNb', descriptionKey: null, prefix: 'Translate the following to Norwegian: ' },
  { id: 'summarize', labelKey: 'chat.cmdSummarize', descriptionKey: 'chat.cmdSummarizeDesc', prefix: 'Summarize the key points: ' },
  {
    id: 'fix-grammar',
    labelKey: 'chat.cmdFixGrammar',
    descriptionKey: 'chat.cmdFixGrammarDesc',
    prefix: 'Fix the grammar and spelling in this text, return only the corrected version: ',
  },
];

export const TEXT_FILE_EXTENSIONS: ReadonlySet<string> = new Set(
  ('txt md json csv js ts tsx jsx py rs toml yaml yml xml html css scss less sql sh bash zsh bat ps1 env ini cfg conf ' +
    'log diff patch c cpp h hpp java kt swift go rb php lua r jl zig asm makefile').split(' '),
);

/** A name without a dot is tested whole, so "Makefile" passes. */
export function hasTextExtension(name: string): boolean {
  const dot = name.lastIndexOf('.');
  return TEXT_FILE_EXTENSIONS.has((dot < 0 ? name : name.slice(dot + 1)).toLowerCase());
}

export interface AttachedFile {
  name: string;
  content: string;
}

/** The user message: one block per attached file, then a line feed and the prompt. */
export function buildUserContent(prompt: string, files: readonly AttachedFile[], t: (key: string) => string): string {
  if (files.length === 0) return prompt;
  const blocks = files.map((f) => {
    const name = f.name.replace(/[`\n]/g, '_');
    return `\n\n[${t('chat.fileAttached')}: ${name} — ${t('chat.attachedDocHint')}]\n\`\`\`\n${f.content}\n\`\`\`\n`;
  });
  return `${blocks.join('')}\n${prompt}`;
}
