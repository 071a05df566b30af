export { default as BusinessForm } from './BusinessForm.vue'
export { default as AttributeChipGroup } from './AttributeChipGroup.vue'
export { default as AttributeImageField } from './AttributeImageField.vue'
export { default as AttributeMultiSelect } from './AttributeMultiSelect.vue'
export { default as ScreenshotPreviewDialog } from './ScreenshotPreviewDialog.vue'
export { NO_CHOICE, fieldType } from './types'
export type {
  FormChangeHook,
  FormField,
  FormFieldOption,
  FormFieldType,
  FormValues,
  PreviewPhase,
} from './types'
export { collectValues, initialFieldValue, initialValues, normalizeValue } from './values'
export { charLength, isEmptyValue, validateField, validateFields } from './validation'
export { offeredOptions } from './dependsOn'
export { dateTimeInputValue, dateTimeValue } from './datetime'
export { preparePicture, scaledSize, pictureFiles, copyPicture } from './picture'
export type { PreparedPicture } from './picture'
