import { PRODUCT } from '../../bridge/product';

export function LoadingScreen() {
  return (
    <div className="flex min-h-screen flex-col items-center justify-center gap-4 bg-vanto-light-bg text-vanto-light-muted dark:bg-vanto-dark-bg dark:text-vanto-dark-muted">
      <div className="relative flex h-12 w-12 animate-pulse items-center justify-center rounded-xl bg-vanto-accent text-xl font-bold text-white">
        {/* WebKit shows nothing of a new page until it holds 200 characters or
            32×32 px of picture, or until its module script has run; this tile
            drawn once more as a picture lets the loading screen show at once. */}
        <svg aria-hidden="true" className="absolute inset-0 text-vanto-accent" width="48" height="48" viewBox="0 0 48 48">
          <rect width="48" height="48" rx="12" fill="currentColor" />
        </svg>
        <span className="relative">{PRODUCT.productName.charAt(0)}</span>
      </div>
      <p className="text-sm">Loading...</p>
    </div>
  );
}
