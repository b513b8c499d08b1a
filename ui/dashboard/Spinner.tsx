export function Spinner() {
  return (
    <span
      role="progressbar"
      aria-busy="true"
      className="h-8 w-8 animate-spin rounded-full border-2 border-vanto-accent border-t-transparent"
    />
  );
}
