/// <reference types="vite/client" />

/** Build constants from product.json, put in by vite.config.ts; read them through bridge/product.ts. */
declare const __TVK_PRODUCT__: {
  productName: string;
  version: string;
  identifier: string;
  packageName: string;
  description: string;
  webHost: string;
  wwwHost: string;
  apiHost: string;
  fontStylesheetHost: string;
  fontFileHost: string;
};
