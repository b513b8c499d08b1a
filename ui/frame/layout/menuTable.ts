// The menu bar's menus: items, their shortcut labels and what they do.

export type MenuCommand =
  | 'newChat'
  | 'export'
  | 'exit'
  | 'undo'
  | 'redo'
  | 'cut'
  | 'copy'
  | 'paste'
  | 'selectAll'
  | 'agentDashboard'
  | 'about';

export type MenuItem =
  | { labelKey: string; shortcut?: string; route: string }
  | { labelKey: string; shortcut?: string; command: MenuCommand };

export type MenuEntry = MenuItem | 'separator';

export interface Menu {
  titleKey: string;
  entries: MenuEntry[];
}

export interface MenuContext {
  /** "api" adds the own-keys page. */
  customerType: string | null;
  isAgent: boolean;
  agentApplicationStatus: string;
}

/** An approved advisor opens the advisor dashboard on the account site; others learn how to apply. */
export function agentEntry(ctx: MenuContext): MenuItem {
  return ctx.isAgent || ctx.agentApplicationStatus === 'approved'
    ? { labelKey: 'agentStatus.sectionTitleApproved', command: 'agentDashboard' }
    : { labelKey: 'agentStatus.sectionTitle', route: '/settings?tab=agent' };
}

export function buildMenus(ctx: MenuContext): Menu[] {
  return [
    {
      titleKey: 'menu.file',
      entries: [
        { labelKey: 'menu.fileNewChat', shortcut: 'Ctrl+N', command: 'newChat' },
        'separator',
        { labelKey: 'menu.fileExport', command: 'export' },
        'separator',
        { labelKey: 'menu.fileExit', shortcut: 'Ctrl+Q', command: 'exit' },
      ],
    },
    {
      titleKey: 'menu.edit',
      entries: [
        { labelKey: 'menu.editUndo', shortcut: 'Ctrl+Z', command: 'undo' },
        { labelKey: 'menu.editRedo', shortcut: 'Ctrl+Y', command: 'redo' },
        'separator',
        { labelKey: 'menu.editCut', shortcut: 'Ctrl+X', command: 'cut' },
        { labelKey: 'menu.editCopy', shortcut: 'Ctrl+C', command: 'copy' },
        { labelKey: 'menu.editPaste', shortcut: 'Ctrl+V', command: 'paste' },
        'separator',
        { labelKey: 'menu.editSelectAll', shortcut: 'Ctrl+A', command: 'selectAll' },
      ],
    },
    {
      titleKey: 'menu.view',
      entries: [
        { labelKey: 'menu.viewChat', shortcut: 'Ctrl+1', route: '/chat' },
        { labelKey: 'menu.viewLab', shortcut: 'Ctrl+2', route: '/lab' },
        { labelKey: 'menu.viewKnowledge', shortcut: 'Ctrl+3', route: '/knowledge' },
        'separator',
        { labelKey: 'menu.viewDashboard', route: '/dashboard' },
        { labelKey: 'menu.viewCredits', route: '/credit-balance' },
        { labelKey: 'menu.viewGreenAi', route: '/green-ai' },
        { labelKey: 'menu.viewModels', route: '/settings?tab=models' },
        'separator',
        { labelKey: 'menu.viewAnalytics', shortcut: 'Ctrl+4', route: '/analytics' },
        'separator',
        { labelKey: 'menu.viewReports', route: '/reports' },
        { labelKey: 'menu.viewLogs', route: '/logs' },
      ],
    },
    {
      titleKey: 'menu.settings',
      entries: [
        { labelKey: 'menu.profileAccount', route: '/settings?tab=profile' },
        { labelKey: 'menu.settingsAppearance', route: '/settings?tab=appearance' },
        'separator',
        { labelKey: 'menu.settingsBilling', route: '/settings?tab=billing' },
        { labelKey: 'menu.settingsNotifications', route: '/settings?tab=notifications' },
        { labelKey: 'menu.settingsProviders', route: '/settings/providers' },
        ...(ctx.customerType === 'api' ? [{ labelKey: 'myApiKeys.title', route: '/my-api-keys' }] : []),
        'separator',
        agentEntry(ctx),
      ],
    },
    {
      titleKey: 'menu.help',
      entries: [
        { labelKey: 'menu.helpDocs', route: '/help' },
        { labelKey: 'menu.helpShortcuts', route: '/help#shortcuts' },
        { labelKey: 'menu.helpDemo', route: '/help/demo' },
        'separator',
        { labelKey: 'menu.helpAbout', command: 'about' },
      ],
    },
  ];
}

/** Ctrl (or Cmd) with these keys, and only these, are bound by the page. */
export const BOUND_ROUTES: Readonly<Record<string, string>> = {
  '1': '/chat',
  '2': '/lab',
  '3': '/knowledge',
  '4': '/analytics',
  '5': '/dashboard',
  '6': '/credit-balance',
};
