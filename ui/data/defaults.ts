// Default addresses of the maker's services, from the build's product hosts.
import { PRODUCT } from '../bridge/product';

/** The account site's origin when `authUrl` is empty or does not parse. */
export const DEFAULT_SITE_ORIGIN = `https://${PRODUCT.webHost}`;

/** The sign-in base of the account site. */
export const DEFAULT_AUTH_URL = `${DEFAULT_SITE_ORIGIN}/api/auth`;

/** The chat gateway's origin. */
export const DEFAULT_GATEWAY_ORIGIN = `https://${PRODUCT.apiHost}`;
