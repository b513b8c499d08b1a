import '@testing-library/jest-dom/vitest';
import { cleanup, configure } from '@testing-library/react';
import { afterAll, afterEach } from 'vitest';
import { resetPageState } from './resetState';
import { closeLeftOpen } from './leftOpen';

// A loaded CI machine can take more than the default second to settle a page.
configure({ asyncUtilTimeout: 5000 });

afterEach(() => {
  cleanup();
  resetPageState();
});

afterAll(closeLeftOpen);
