import type { CompanyProfile } from '@/client/session'

/** The labelled lines of the company card, leaving out those without a value. */
export function companyCardLines(company: Partial<CompanyProfile> | undefined) {
  const lines: Array<[label: string, value: string | undefined]> = [
    ['公司简称', company?.shortName],
    ['联系人', company?.contact],
    ['联系电话', company?.phone],
    ['地址', company?.address],
  ]
  return lines
    .filter(([, value]) => typeof value === 'string' && value.trim() !== '')
    .map(([label, value]) => ({ label, value: value! }))
}

/** The name the header shows: short name, else name, else the platform's name. */
export function brandName(company: Partial<CompanyProfile> | undefined, platformName: string) {
  return company?.shortName?.trim() || company?.name?.trim() || platformName
}
