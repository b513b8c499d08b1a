// Edit menu: the system clipboard where the web view offers it, the
// document's own commands otherwise.

const selectedText = () => window.getSelection()?.toString() ?? '';

export async function copySelection(): Promise<void> {
  const text = selectedText();
  if (text && navigator.clipboard) {
    try {
      await navigator.clipboard.writeText(text);
      return;
    } catch (e) {
      console.warn('[MenuBar] clipboard copy failed, falling back:', e);
    }
  }
  document.execCommand('copy');
}

export async function cutSelection(): Promise<void> {
  const text = selectedText();
  if (text && navigator.clipboard) {
    try {
      await navigator.clipboard.writeText(text);
    } catch (e) {
      console.warn('[MenuBar] clipboard cut failed:', e);
    }
  }
  // The document's cut removes the selection from the field.
  document.execCommand('cut');
}

type Field = HTMLInputElement | HTMLTextAreaElement;

export async function pasteClipboard(): Promise<void> {
  const target = document.activeElement;
  if (navigator.clipboard) {
    try {
      const text = await navigator.clipboard.readText();
      if (target && 'value' in target && typeof (target as Field).value === 'string') {
        const field = target as Field;
        const start = field.selectionStart ?? field.value.length;
        const end = field.selectionEnd ?? start;
        // The prototype's setter, so that React's controlled fields see the change.
        const setValue = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(field), 'value')?.set;
        const next = field.value.slice(0, start) + text + field.value.slice(end);
        if (setValue) setValue.call(field, next);
        else field.value = next;
        const caret = start + text.length;
        field.setSelectionRange?.(caret, caret);
        field.dispatchEvent(new Event('input', { bubbles: true }));
        return;
      }
    } catch (e) {
      console.warn('[MenuBar] clipboard paste failed, falling back:', e);
    }
  }
  document.execCommand('paste');
}

export function selectAll(): void {
  const target = document.activeElement;
  if (target && 'select' in target && typeof (target as Field).select === 'function') (target as Field).select();
  else document.execCommand('selectAll');
}
