import { fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ErrorBoundary, readPersistedLanguage } from './ErrorBoundary';

describe('readPersistedLanguage', () => {
  afterEach(() => localStorage.clear());

  it.each([
    [JSON.stringify({ state: { language: 'nb' }, version: 5 }), 'nb'],
    [JSON.stringify({ state: { language: 'en' }, version: 5 }), 'en'],
    [JSON.stringify({ state: { language: 'de' }, version: 5 }), 'en'],
    [JSON.stringify({ state: {}, version: 5 }), 'en'],
    ['null', 'en'],
    ['{not json', 'en'],
    [null, 'en'],
  ])('%s → %s', (stored, expected) => {
    if (stored !== null) localStorage.setItem('tvk-settings', stored);
    expect(readPersistedLanguage()).toBe(expected);
  });
});

describe('ErrorBoundary', () => {
  let fail = true;
  function Fragile() {
    if (fail) throw new Error('render broke');
    return <p>recovered</p>;
  }

  beforeEach(() => {
    fail = true;
    vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => vi.restoreAllMocks());

  it('shows the error screen with the message, logs the trace, and tries again on request', () => {
    render(
      <ErrorBoundary>
        <Fragile />
      </ErrorBoundary>,
    );
    expect(screen.getByRole('alert')).toHaveTextContent('render broke');
    expect(console.error).toHaveBeenCalledWith('[ErrorBoundary]', expect.stringContaining('Fragile'));
    const buttons = screen.getAllByRole('button').map((b) => b.textContent);
    expect(buttons).toHaveLength(2);
    expect(buttons.every((text) => text && !text.startsWith('menu.'))).toBe(true);

    fail = false;
    fireEvent.click(screen.getAllByRole('button')[0]!);
    expect(screen.getByText('recovered')).toBeInTheDocument();
  });
});
