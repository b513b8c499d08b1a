// lint-expect: boundaries/dependencies
// A feature reaching into another feature.
import { signInErrorKey } from '../../account/signInErrors';

export const fixture = signInErrorKey;
