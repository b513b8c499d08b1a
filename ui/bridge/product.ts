// Identity and hosts of this build; the one source is product.json at the
// repository root (see vite.config.ts).
export type Product = Readonly<typeof __TVK_PRODUCT__>;

export const PRODUCT: Product = Object.freeze({ ...__TVK_PRODUCT__ });
