import type { ReactNode } from 'react';

type Accent = 'success' | 'accent';

// Literal class names, so the style build finds them.
const ACCENTS: Record<Accent, { selected: string; icon: string; hover: string; badge: string }> = {
  success: {
    selected: 'border-vanto-success bg-vanto-success/5',
    icon: 'text-vanto-success',
    hover: 'hover:border-vanto-success/50',
    badge: 'bg-vanto-success/15 text-vanto-success',
  },
  accent: {
    selected: 'border-vanto-accent bg-vanto-accent/5',
    icon: 'text-vanto-accent',
    hover: 'hover:border-vanto-accent/50',
    badge: 'bg-vanto-accent/15 text-vanto-accent',
  },
};

export function PaymentChoiceCard(props: {
  selected: boolean;
  onClick: () => void;
  icon: ReactNode;
  title: string;
  body: string;
  badge?: string;
  accent: Accent;
}) {
  const a = ACCENTS[props.accent];
  return (
    <button
      type="button"
      aria-pressed={props.selected}
      onClick={props.onClick}
      className={`flex w-full flex-col gap-2 rounded-xl border-2 p-4 text-left transition-colors ${
        props.selected ? a.selected : `border-vanto-light-border dark:border-vanto-dark-border ${a.hover}`
      }`}
    >
      <span className="flex items-center gap-2">
        <span className={props.selected ? a.icon : 'text-vanto-light-muted dark:text-vanto-dark-muted'}>{props.icon}</span>
        <span className="font-semibold">{props.title}</span>
        {props.badge && <span className={`rounded-full px-2 py-0.5 text-[11px] font-semibold ${a.badge}`}>{props.badge}</span>}
      </span>
      <span className="text-sm text-vanto-light-muted dark:text-vanto-dark-muted">{props.body}</span>
    </button>
  );
}
