import { PRODUCT } from '../../bridge/product';

export function LoadingScreen() {
  return (
    <div className="flex min-h-screen flex-col items-center justify-center gap-4 bg-vanto-light-bg text-vanto-light-muted dark:bg-vanto-dark-bg dark:text-vanto-dark-muted">
      <div className="flex h-12 w-12 animate-pulse items-center justify-center rounded-xl bg-vanto-accent text-xl font-bold text-white">
        {PRODUCT.productName.charAt(0)}
      </div>
      <p className="text-sm">Loading...</p>
    </div>
  );
}
