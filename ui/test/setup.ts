import '@testing-library/jest-dom/vitest';
import { cleanup } from '@testing-library/react';
import { afterEach } from 'vitest';
import { __setTransportForTests } from '../bridge/host';

afterEach(() => {
  cleanup();
  __setTransportForTests(null);
});
