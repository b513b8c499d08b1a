// Whether the help drawer of the current page is open; one per window, not kept.
import { useEffect } from 'react';
import { create } from 'zustand';

interface PageHelpState {
  isOpen: boolean;
  openHelp(): void;
  closeHelp(): void;
  toggleHelp(): void;
}

export const usePageHelpStore = create<PageHelpState>()((set) => ({
  isOpen: false,
  openHelp: () => set({ isOpen: true }),
  closeHelp: () => set({ isOpen: false }),
  toggleHelp: () => set((s) => ({ isOpen: !s.isOpen })),
}));

/** F1 anywhere in the window toggles the drawer instead of the web view's own action. */
export function useF1HelpToggle(): void {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'F1') return;
      e.preventDefault();
      e.stopPropagation();
      usePageHelpStore.getState().toggleHelp();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);
}
