import { createApp } from 'vue'
import { createPinia } from 'pinia'
import '@/ui/styles.css'
import { createAppRouter, installAuthExpiryHandler } from '@/router'
import App from './App.vue'

// eslint-disable-next-line @typescript-eslint/no-unsafe-argument -- .vue types are vue-tsc's, unseen by the linter
const app = createApp(App)
app.use(createPinia())
const router = createAppRouter()
installAuthExpiryHandler(router)
app.use(router)
app.mount('#app')
