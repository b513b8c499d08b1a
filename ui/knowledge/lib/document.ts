export interface KnowledgeDocument {
  id: string;
  /** The file's name, or a web page's address as the user typed it. */
  filename: string;
  content: string;
  pinned: boolean;
  createdAt: string;
}

/** The page's estimate: a token per four characters, at least one. */
export const estimateTokens = (text: string): number => Math.max(1, Math.ceil(text.length / 4));

export const isWebDocument = (filename: string): boolean => /^https?:\/\//i.test(filename);
