// Line icons of the billing views (24-unit grid, drawn with the current colour).
import { Icon, type IconProps } from '../shared/components/Icon';

export const CloseIcon = (p: IconProps) => (
  <Icon {...p}><path d="M18 6 6 18M6 6l12 12" /></Icon>
);
export const WarningIcon = (p: IconProps) => (
  <Icon {...p}>
    <path d="m21.73 18-8-14a2 2 0 0 0-3.48 0l-8 14A2 2 0 0 0 4 21h16a2 2 0 0 0 1.73-3Z" />
    <path d="M12 9v4M12 17h.01" />
  </Icon>
);
export const StopIcon = (p: IconProps) => (
  <Icon {...p}>
    <path d="M7.86 2h8.28L22 7.86v8.28L16.14 22H7.86L2 16.14V7.86Z" />
    <path d="m15 9-6 6M9 9l6 6" />
  </Icon>
);
