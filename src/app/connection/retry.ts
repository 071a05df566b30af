/** The connection is tried again this often while the service is unreachable. */
export const CONNECTION_RETRY_MS = 3000
