import { defineFeature, placeholderScreen } from '@/frame/features/defineFeature'

export default defineFeature({
  // prettier-ignore
  menu: [
    ['statistics-report', 'tenant', '', 'item', '数据统计', '/statistics/report', 'statistics-report', 7, 'chart'],
  ],
  screens: {
    'statistics-report': { policy: { tenant: 'statistics.view' }, screen: placeholderScreen },
  },
  // prettier-ignore
  settingsPages: [
    { hub: 'system', path: '/settings/reports', title: '报表推送', workspaces: ['tenant', 'platform'], policy: { tenant: 'dashboard.view', platform: 'platform.settings.view' }, sort: 6 },
  ],
})
