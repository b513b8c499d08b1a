import { useEffect, useRef, useState } from 'react';
import { useI18n } from '../../shared/i18n/i18n';
import { CheckIcon, CopyIcon, EyeIcon, EyeOffIcon } from '../icons';
import { inputClass, mutedClass } from '../ui';

export interface SecretInputProps {
  value: string;
  onChange: (value: string) => void;
  placeholder?: string;
  className?: string;
  ariaLabel?: string;
}

const COPIED_MS = 1500;

export function SecretInput({ value, onChange, placeholder, className = '', ariaLabel }: SecretInputProps) {
  const { t } = useI18n();
  const [shown, setShown] = useState(false);
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(value);
      setCopied(true);
      if (timer.current) clearTimeout(timer.current);
      timer.current = setTimeout(() => setCopied(false), COPIED_MS);
    } catch (e) {
      console.warn('[SecretInput] clipboard write failed:', e);
    }
  };

  const toggleLabel = t(shown ? 'keyField.hide' : 'keyField.show');
  const copyLabel = t(copied ? 'keyField.copied' : 'keyField.copy');
  return (
    <div className={`relative ${className}`}>
      <input
        type={shown ? 'text' : 'password'}
        className={`${inputClass} pr-16 font-mono`}
        value={value}
        placeholder={placeholder}
        aria-label={ariaLabel}
        autoComplete="off"
        spellCheck={false}
        onChange={(e) => onChange(e.target.value)}
      />
      <div className="absolute inset-y-0 right-1 flex items-center gap-0.5">
        <button type="button" className={`rounded p-1 ${mutedClass}`} title={toggleLabel} aria-label={toggleLabel} onClick={() => setShown((s) => !s)}>
          {shown ? <EyeOffIcon /> : <EyeIcon />}
        </button>
        <button type="button" className={`rounded p-1 ${mutedClass} disabled:opacity-40`} title={copyLabel} aria-label={copyLabel} disabled={!value} onClick={() => void copy()}>
          {copied ? <CheckIcon className="h-4 w-4 text-vanto-success" /> : <CopyIcon />}
        </button>
      </div>
    </div>
  );
}
