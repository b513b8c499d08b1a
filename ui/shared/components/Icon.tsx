// The line icons' frame: a 24-unit grid drawn with the current colour.
import type { ReactNode } from 'react';

export type IconProps = { className?: string };

export function Icon({ className = 'h-4 w-4', filled = false, children }: IconProps & { filled?: boolean; children: ReactNode }) {
  return (
    <svg
      aria-hidden="true"
      viewBox="0 0 24 24"
      className={`shrink-0 ${className}`}
      fill={filled ? 'currentColor' : 'none'}
      stroke="currentColor"
      strokeWidth="2"
      strokeLinecap="round"
      strokeLinejoin="round"
    >
      {children}
    </svg>
  );
}
