// Line icons of the window frame, on the account pages' 24-unit grid.
import { Icon, type IconProps } from '../../account/icons';

export {
  DashboardIcon,
  KeyIcon,
  LogOutIcon,
  MinusIcon,
  MoonIcon,
  SquareIcon,
  SunIcon,
  WalletIcon,
  XIcon,
} from '../../account/icons';

const lines = (d: string) =>
  function LineIcon(p: IconProps) {
    return (
      <Icon {...p}>
        <path d={d} />
      </Icon>
    );
  };

export const ArrowLeftIcon = lines('m12 19-7-7 7-7M19 12H5');
export const RefreshIcon = lines('M21 12a9 9 0 0 0-15-6.7L3 8M3 3v5h5M3 12a9 9 0 0 0 15 6.7l3-2.7M21 21v-5h-5');
export const HelpIcon = lines('M12 22a10 10 0 1 0 0-20 10 10 0 0 0 0 20ZM9.1 9a3 3 0 0 1 5.8 1c0 2-3 3-3 3M12 17h.01');
export const ChevronDownIcon = lines('m6 9 6 6 6-6');
export const ChevronsUpDownIcon = lines('m7 15 5 5 5-5M7 9l5-5 5 5');
export const PanelLeftIcon = lines('M5 3h14a2 2 0 0 1 2 2v14a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2ZM9 3v18');
export const ChatIcon = lines('M21 15a2 2 0 0 1-2 2H7l-4 4V5a2 2 0 0 1 2-2h14a2 2 0 0 1 2 2Z');
export const FlaskIcon = lines('M10 2v7.5L4.5 19A2 2 0 0 0 6.2 22h11.6a2 2 0 0 0 1.7-3L14 9.5V2M8.5 2h7M7 16h10');
export const BookIcon = lines('M2 3h6a4 4 0 0 1 4 4v14a3 3 0 0 0-3-3H2ZM22 3h-6a4 4 0 0 0-4 4v14a3 3 0 0 1 3-3h7Z');
export const ChartIcon = lines('M3 3v18h18M18 17V9M13 17V5M8 17v-3');
export const CoinsIcon = lines('M8 14a6 6 0 1 0 0-12 6 6 0 0 0 0 12ZM18.1 10.4A6 6 0 1 1 10.3 18M7 6h1v4M16.7 13.9l.7.7-2.8 2.8');
export const CardIcon = lines('M4 5h16a2 2 0 0 1 2 2v10a2 2 0 0 1-2 2H4a2 2 0 0 1-2-2V7a2 2 0 0 1 2-2ZM2 10h20');
export const PlugIcon = lines('M12 22v-5M9 8V2M15 8V2M18 8v5a6 6 0 0 1-12 0V8Z');
export const LeafIcon = lines('M11 20A7 7 0 0 1 9.8 6.1C15.5 5 17 4.5 19 2c1 2 2 4.2 2 8 0 5.5-4.8 10-10 10ZM2 21c0-3 1.9-5.4 5.1-6');
export const AwardIcon = lines('M12 15a6 6 0 1 0 0-12 6 6 0 0 0 0 12ZM8.2 13.9 7 22l5-3 5 3-1.2-8.1');
export const FileTextIcon = lines('M15 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V7ZM14 2v5h5M16 13H8M16 17H8M10 9H8');
export const ListIcon = lines('M8 6h13M8 12h13M8 18h13M3 6h.01M3 12h.01M3 18h.01');
export const PaletteIcon = lines('M12 22a10 10 0 1 1 10-10c0 2.8-2.2 4-4 4h-2a2 2 0 0 0-1.5 3.3A1.7 1.7 0 0 1 12 22ZM7.5 10.5h.01M12 7.5h.01M16.5 10.5h.01');
export const CloudUploadIcon = lines('M4 14.9A7 7 0 1 1 15.7 8h1.8a4.5 4.5 0 0 1 2.5 8.2M12 12v9M16 16l-4-4-4 4');
export const DownloadIcon = lines('M21 15v4a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-4M7 10l5 5 5-5M12 15V3');
export const SpinnerIcon = (p: IconProps) => (
  <Icon className={`animate-spin ${p.className ?? 'h-4 w-4'}`}>
    <path d="M21 12a9 9 0 1 1-6.2-8.6" />
  </Icon>
);
