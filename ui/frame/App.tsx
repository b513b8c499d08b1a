import { PRODUCT } from './product';

export function App() {
  return (
    <main className="flex min-h-screen items-center justify-center p-8">
      <h1 className="text-3xl font-semibold tracking-tight">{PRODUCT.productName}</h1>
    </main>
  );
}
