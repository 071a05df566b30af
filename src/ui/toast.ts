import { toast } from 'vue-sonner'

export interface NotifyOptions {
  /** A toast with the same id replaces the earlier one. */
  id?: string | number
  description?: string
  duration?: number
  /** One button in the toast, for example "查看". */
  action?: { label: string; onClick: () => void }
}

/** The one place that talks to the toast library; screens and the request layer use these. */
export const notify = {
  success: (text: string, options?: NotifyOptions) => toast.success(text, options),
  error: (text: string, options?: NotifyOptions) => toast.error(text, options),
  info: (text: string, options?: NotifyOptions) => toast.info(text, options),
  warning: (text: string, options?: NotifyOptions) => toast.warning(text, options),
  dismiss: (id?: string | number) => toast.dismiss(id),
}
