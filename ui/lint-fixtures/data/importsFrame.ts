// lint-expect: boundaries/dependencies
// A lower layer reaching up into the app layer.
import { AppRoutes } from '../../frame/routes/AppRoutes';

export const fixture = AppRoutes;
