/*
 * Joins the maker's folder and the ERP's name; an empty name leaves a trailing slash.
 */
#include "business/config/carpeta_erp.h"

std::string SubcarpetaAplicacion(std::string_view nombreERP) {
  std::string sub(kCarpetaFabricante);
  sub += '/';
  sub += nombreERP;
  return sub;
}
