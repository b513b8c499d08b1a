import { fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { ChatMessage, KvrRecord } from '../../../data/chatRecords';
import { DEFAULT_SETTINGS, useSettingsStore } from '../../../data/settings/settingsStore';
import { INITIAL_CHAT_STATE, useChatStore } from '../../stores/chatStore';
import { INITIAL_MODEL_STATE, useModelStore } from '../../../models/stores/modelStore';
import { useStreamingStore } from '../../stores/streamingStore';
import { provideFormulas } from './formulas';
import { INJECTION_SOURCE_URL } from '../../../test/injection.fixture';
import { MessageBubble } from './MessageBubble';
import { answer, question } from '../../../test/testMessages';

beforeEach(() => {
  useSettingsStore.setState({ ...DEFAULT_SETTINGS, currency: 'usd', language: 'en' });
});
afterEach(() => {
  useSettingsStore.setState(DEFAULT_SETTINGS);
  useChatStore.setState(INITIAL_CHAT_STATE);
  useModelStore.setState(INITIAL_MODEL_STATE);
  useStreamingStore.setState({ messageId: null });
  provideFormulas(null);
});

function openDetails(message: ChatMessage) {
  const view = render(<MessageBubble message={message} />);
  fireEvent.click(screen.getByRole('button', { name: /Details/ }));
  return view;
}

describe('MessageBubble', () => {
  it('shows an answer without its marker lines', () => {
    render(<MessageBubble message={answer({ content: '[CTX] secret context\n[ROUTE] x\nThe answer' })} />);
    expect(screen.getByText('The answer')).toBeInTheDocument();
    expect(screen.queryByText(/CTX|ROUTE/)).toBeNull();
  });

  it('has no details toggle with showSavingsBox off, and never on a user message', () => {
    useSettingsStore.setState({ showSavingsBox: false });
    render(<MessageBubble message={answer()} />);
    render(<MessageBubble message={question()} />);
    expect(screen.queryByRole('button', { name: /Details/ })).toBeNull();
  });

  it.each([
    ['the answer streaming now', 'a1', 1],
    ['an old empty row', 'other', 0],
  ])('an empty answer shows the typing indicator only for %s', (_, streamingId, count) => {
    useStreamingStore.setState({ messageId: streamingId });
    render(<MessageBubble message={answer({ content: '[CTX] only a marker' })} />);
    expect(screen.queryAllByRole('status', { name: 'Generating response…' })).toHaveLength(count);
  });

  it('first turn with recalls shows no recall badge and the first-turn mode', () => {
    openDetails(answer({ firstTurn: true, recallCount: 3, mode: 'passive' }));
    expect(screen.queryByText(/Recalled/)).toBeNull();
    expect(screen.getByRole('button', { name: 'First turn' })).toBeInTheDocument();
  });

  it('shows the model line with its routing reason', () => {
    openDetails(answer({ modelUsed: 'gpt-4o', routingReason: 'cheapest' }));
    expect(screen.getByText('gpt-4o')).toHaveClass('font-mono');
    expect(screen.getByText('cheapest').tagName).toBe('EM');
  });
});

describe('CompressionBar', () => {
  it.each([
    [0.62, '62%'],
    [62, '62%'],
  ])('ratio %s shows %s with the counts', (ratio, pct) => {
    openDetails(answer({ compressionRatio: ratio, originalTokens: 1000, compressedTokens: 380 }));
    expect(screen.getByText(pct)).toBeInTheDocument();
    expect(screen.getByText(/1000 → 380 tokens via O\(1\) indexing/)).toBeInTheDocument();
  });
  it('shows nothing for a ratio of 0', () => {
    openDetails(answer({ compressionRatio: 0 }));
    expect(screen.queryByTestId('compression-bar')).toBeNull();
  });
});

describe('CostDetails', () => {
  function openCost(message: ChatMessage) {
    openDetails(message);
    const box = screen.getByTestId('cost-details');
    fireEvent.click(within(box).getAllByRole('button')[0]!);
    return box;
  }

  it('credit answer: the debit is never below 0', () => {
    const box = openCost(answer({ customerType: 'credit', customerCharge: 0.002, bonusBurn: 0.005, balanceAfter: 4.5 }));
    expect(within(box).getByText('Covered by bonus').nextSibling).toHaveTextContent('−0.005000 USD');
    expect(within(box).getByText('Debited from balance').nextSibling).toHaveTextContent('0.000000 USD');
    expect(within(box).getByText('Balance after').nextSibling).toHaveTextContent('4.5000 USD');
  });

  it('api answer: savings headline, charge row paid to the provider, invoice note', () => {
    const box = openCost(answer({ customerType: 'api', customerSavings: 0.01, quorlanProfit: 0.002, tier: 'premium' }));
    expect(within(box).getAllByRole('button')[0]).toHaveTextContent('Your savings0.010000 USDpremium');
    expect(within(box).getByText('Your charge').nextSibling).toHaveTextContent('Paid directly to the provider');
    expect(within(box).getByText(/added to your next invoice/)).toBeInTheDocument();
    expect(within(box).queryByText('Balance after')).toBeNull();
  });

  it('rows follow their conditions and order', () => {
    const box = openCost(
      answer({
        customerType: 'credit',
        customerCharge: 0.003,
        listpriceUsd: 0.01,
        enterpriseDiscountPctApplied: 12.6,
        tokensSaved: 5000,
        tokensSavedCustomer: 3500,
        tokensSavedQuorlan: 1500,
        grossSavings: 0.007,
        customerSavings: 0.005,
        quorlanProfit: 0.002,
      }),
    );
    const labels = [...box.querySelectorAll('div.flex > span:first-child')].map((s) => s.textContent);
    expect(labels).toEqual([
      'List price',
      'Tokens saved (you / Quorlan)',
      'Gross savings',
      'Your savings',
      "Quorlan's share (accrued)",
      'Your charge',
    ]);
    expect(within(box).getByTitle('Your enterprise discount is applied to this answer')).toHaveTextContent('Enterprise −13%');
    expect(within(box).getByText('3,500 / 1,500')).toBeInTheDocument();
  });

  it.each([
    [{ costWithVanto: 0.001, costWithoutVanto: 0.004 }, '0.003000 USD'],
    [{ costWithoutVanto: 0.004 }, '0.004000 USD'],
    [{ costWithVanto: 0.004, costWithoutVanto: 0.001 }, null],
  ])('older breakdown %o', (costs, saving) => {
    openDetails(answer(costs));
    if (saving === null) expect(screen.queryByTestId('cost-details')).toBeNull();
    else expect(screen.getByText('You saved').nextSibling).toHaveTextContent(saving);
  });
});

describe('ModeBadge', () => {
  it('an estimated balance wins over the mode', () => {
    openDetails(answer({ mode: 'degraded', balanceEstimated: true }));
    expect(screen.getByText('Estimated balance')).toBeInTheDocument();
    expect(screen.queryByText('Degraded')).toBeNull();
  });
  it('degraded shows its body and the trimmed reason when clicked', () => {
    openDetails(answer({ mode: 'degraded', billingDegradedReason: '  quota low  ' }));
    fireEvent.click(screen.getByRole('button', { name: 'Degraded' }));
    expect(screen.getByText(/Savings may be lower than usual\.\nquota low$/, { normalizer: (s) => s })).toBeInTheDocument();
  });
  it('normal mode shows nothing', () => {
    openDetails(answer({ mode: 'normal' }));
    expect(screen.queryByText(/First turn|Passive|Passthrough|Degraded|Estimated/)).toBeNull();
  });
});

describe('RecallPopover', () => {
  it('lists sources and tells how many had no snippet', () => {
    openDetails(
      answer({
        recallCount: 3,
        recallSources: [
          { snippet: 'first\nline two', turnNumber: 2, score: 0.876, ts: '2024-03-05T10:00:00Z' },
          { snippet: '' },
        ],
      }),
    );
    fireEvent.click(screen.getByRole('button', { name: /Recalled 3 memories/ }));
    const dialog = screen.getByRole('dialog');
    expect(dialog).toHaveTextContent('#1 from turn 2 · 88% match · Mar 5, 2024');
    expect(within(dialog).getByText('first\nline two', { normalizer: (s) => s })).toBeInTheDocument();
    expect(dialog).toHaveTextContent('2 of 3 memories are internal references without stored text.');
  });
  it.each([
    [['alpha', 'beta'], /Matched on:alphabetaThe memories come from earlier conversations\./],
    [[], /No keywords were recorded/],
  ])('without sources, keywords %o', (keywords, expected) => {
    openDetails(answer({ recallCount: 1, recallKeywords: keywords }));
    fireEvent.click(screen.getByRole('button', { name: /Recalled 1 memory$/ }));
    expect(screen.getByRole('dialog')).toHaveTextContent(expected);
  });
});

describe('KvrBadge and KvrPanel', () => {
  const kvr = (over: Partial<KvrRecord> = {}): KvrRecord => ({
    confidence: 92,
    level: 'high',
    sources: [],
    alignment: 'passed',
    alignmentChecks: [],
    processId: 'p',
    processSteps: [],
    sourceCount: 0,
    ...over,
  });

  it('no badge for a confidence of 0', () => {
    openDetails(answer({ kvrData: kvr({ confidence: 0 }) }));
    expect(screen.queryByText(/🔒/)).toBeNull();
  });

  it('opens the panel with provider, band, checks and steps', () => {
    openDetails(
      answer({
        modelUsed: 'gpt-4o-mini',
        kvrData: kvr({
          confidence: 89,
          alignment: 'flagged',
          alignmentChecks: [
            { name: 'topic_drift', status: 'passed', value: 0.123 },
            { name: 'made_up_check', status: 'odd' },
          ],
          processSteps: ['recall_lookup'],
        }),
      }),
    );
    const badge = screen.getByRole('button', { name: '🔒 High' });
    expect(badge).toHaveStyle({ color: '#00b4d8' });
    fireEvent.click(badge);
    const panel = screen.getByTestId('kvr-panel');
    expect(panel).toHaveTextContent('OpenAI / GPT-4o Mini');
    expect(panel).toHaveTextContent('89% — High');
    expect(panel).toHaveTextContent('Flagged');
    expect(panel).toHaveTextContent('Topic drift 12%');
    expect(panel).toHaveTextContent('made up check');
    expect(panel).toHaveTextContent('recall lookup');
    expect(panel).toHaveTextContent('Model knowledge');
  });

  it('demo mode starts with the panel open inline', () => {
    useSettingsStore.setState({ demoMode: true });
    openDetails(answer({ kvrData: kvr() }));
    expect(screen.getByTestId('kvr-panel')).toBeInTheDocument();
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('links only http and https sources; a javascript: source is text', () => {
    useSettingsStore.setState({ demoMode: true });
    openDetails(
      answer({
        kvrData: kvr({
          sources: [
            { type: 'web', url: 'https://example.org/page', title: 'Example' },
            { type: 'citation', url: INJECTION_SOURCE_URL, title: 'Evil' },
            { type: 'pinned_fact', category: 'city', value: 'Oslo', keywords: ['home'] },
          ],
          sourcesStatus: 'validated',
        }),
      }),
    );
    const links = screen.getAllByRole('link');
    expect(links).toHaveLength(1);
    expect(links[0]).toHaveAttribute('href', 'https://example.org/page');
    expect(links[0]).toHaveAttribute('target', '_blank');
    expect(screen.getByText(/^Citation$/)).toBeInTheDocument();
    expect(document.body.innerHTML).not.toContain('javascript:');
    expect(screen.getByTestId('kvr-panel')).toHaveTextContent('Pinned fact: city Oslo (home)');
    expect(screen.getByTestId('kvr-panel')).toHaveTextContent('Sources validated');
  });
});

describe('OwnKeyEstimate', () => {
  function setup() {
    useSettingsStore.setState({ apiMode: 'own-key', useProxy: false });
    const user = question({ content: 'x'.repeat(4000) });
    const reply = answer({ content: 'y'.repeat(2000) });
    useChatStore.setState({ messages: [user, reply], selectedModelId: 'm1' });
    useModelStore.setState({
      models: [{ id: 'm1', name: 'M', provider: 'p', providerKey: 'p', inputPricePer1k: 0.01, outputPricePer1k: 0.02, available: true }],
    });
    return reply;
  }

  it('shows both costs once the compression share has been read', async () => {
    const reply = setup();
    provideFormulas(async () => ({ compressionRatioDefault: 0.5 }));
    openDetails(reply);
    // 1000 input tokens, 500 output tokens.
    expect(await screen.findByText(/Without Vanto: 0.020000 USD \/ With Vanto: 0.015000 USD/)).toBeInTheDocument();
    expect(screen.getByTitle('Estimate based on list prices and the measured compression')).toHaveTextContent('~');
  });

  it.each([
    ['with the proxy on', { useProxy: true }],
    ['in credit mode', { apiMode: 'vanto-credits' as const }],
  ])('is hidden %s', async (_, settings) => {
    const reply = setup();
    useSettingsStore.setState(settings);
    provideFormulas(async () => ({ compressionRatioDefault: 0.5 }));
    openDetails(reply);
    await Promise.resolve();
    expect(screen.queryByText(/Without Vanto/)).toBeNull();
  });

  it('is hidden until the formulas are read', () => {
    openDetails(setup());
    expect(screen.queryByText(/Without Vanto/)).toBeNull();
  });
});
