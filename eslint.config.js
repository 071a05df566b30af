// ESLint over the interface, its tests and the benchmarks: the recommended type-aware
// TypeScript rules, Vue's recommended rules, and nothing that Prettier decides.
import js from '@eslint/js'
import prettier from 'eslint-config-prettier'
import vue from 'eslint-plugin-vue'
import globals from 'globals'
import tseslint from 'typescript-eslint'

export default tseslint.config(
  {
    ignores: [
      'dist/',
      'build*/',
      'node_modules/',
      'service/',
      'shell/',
      'tests/fixtures/',
      // Generated at build time from the permission catalogue.
      'src/client/session/permissionCatalog.ts',
    ],
  },
  js.configs.recommended,
  ...tseslint.configs.recommendedTypeChecked,
  ...vue.configs['flat/recommended'],
  {
    files: ['**/*.{ts,mts,vue}'],
    languageOptions: {
      parserOptions: {
        parser: tseslint.parser,
        projectService: true,
        extraFileExtensions: ['.vue'],
        tsconfigRootDir: import.meta.dirname,
      },
      globals: globals.browser,
    },
  },
  {
    // Plain JavaScript (this file, the benchmarks) runs in Node and has no types to check.
    files: ['**/*.{js,mjs}'],
    ...tseslint.configs.disableTypeChecked,
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
  {
    rules: {
      // A leading underscore marks what is left unused on purpose (rest siblings, slots).
      '@typescript-eslint/no-unused-vars': [
        'error',
        { argsIgnorePattern: '^_', varsIgnorePattern: '^_', ignoreRestSiblings: true },
      ],
      // The linter's TypeScript cannot read .vue files, so it takes assertions that vue-tsc
      // needs for unnecessary (its fixes broke the type check); vue-tsc is the judge here.
      '@typescript-eslint/no-unnecessary-type-assertion': 'off',
      // An empty catch says the failure is expected and ignored.
      'no-empty': ['error', { allowEmptyCatch: true }],
      // The design system's components are single words on purpose (Button, Dialog, Tabs).
      'vue/multi-word-component-names': 'off',
      // Optional props of `defineProps<T>()` are `undefined` when absent, as their types say.
      'vue/require-default-prop': 'off',
    },
  },
  {
    files: ['**/*.test.ts', 'src/test/**', 'tests/**'],
    rules: {
      // Tests import components from .vue files, which only vue-tsc can read: to the
      // linter's TypeScript they are unresolved, so these rules would flag every mount.
      // vue-tsc type-checks the same files.
      '@typescript-eslint/no-unsafe-argument': 'off',
      '@typescript-eslint/no-unsafe-assignment': 'off',
      '@typescript-eslint/no-unsafe-call': 'off',
      '@typescript-eslint/no-unsafe-member-access': 'off',
      '@typescript-eslint/no-unsafe-return': 'off',
      // Fakes stand in for async functions and keep their signature.
      '@typescript-eslint/require-await': 'off',
      // Spies and mocks are handed around as plain functions.
      '@typescript-eslint/unbound-method': 'off',
      // Failure messages print whatever the test received.
      '@typescript-eslint/no-base-to-string': 'off',
    },
  },
  prettier,
)
