/** The look of every text control. */
export const INPUT_CLASSES = [
  'h-10 w-full rounded-md border border-line bg-white px-3 text-sm text-ink shadow-xs',
  'placeholder:text-muted/80 focus-visible:border-brand-500 focus-visible:outline-2',
  'focus-visible:outline-offset-0 focus-visible:outline-brand-500/30',
  'disabled:cursor-not-allowed disabled:opacity-60 aria-invalid:border-red-500',
].join(' ')
