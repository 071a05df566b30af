#!/usr/bin/env node
// Writes the interface's view of the permission catalogue (permissions/catalog.json) as a typed
// module, so a permission key missing from the catalogue fails the type check. The service's view
// is generated from the same file by CMake. Rewrites the module only when its text changes.
import { existsSync, readFileSync, writeFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'

const root = join(dirname(fileURLToPath(import.meta.url)), '..')
export const catalogPath = join(root, 'permissions/catalog.json')
export const modulePath = join(root, 'src/client/session/permissionCatalog.ts')

export function permissionModuleText() {
  const catalog = JSON.parse(readFileSync(catalogPath, 'utf8'))
  return [
    '// Generated at build time from permissions/catalog.json; edit that file, not this one.',
    '/* eslint-disable */',
    `export const PERMISSION_CATALOG = ${JSON.stringify(catalog, null, 2)} as const`,
    '',
  ].join('\n')
}

export function writePermissionModule() {
  const text = permissionModuleText()
  if (existsSync(modulePath) && readFileSync(modulePath, 'utf8') === text) return false
  writeFileSync(modulePath, text)
  return true
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) writePermissionModule()
