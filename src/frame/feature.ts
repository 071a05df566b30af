import { defineFeature, placeholderScreen } from '@/frame/features/defineFeature'

export default defineFeature({
  // prettier-ignore
  menu: [
    ['workbench', 'tenant', '', 'item', '工作台', '/workbench', 'workbench', 0, 'home'],
  ],
  screens: {
    workbench: { policy: { tenant: 'dashboard.view' }, screen: placeholderScreen },
  },
})
