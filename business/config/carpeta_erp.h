// The ERP's folder names: the maker's folder is the first level of every
// application sub-folder, the ERP's name the second.
#pragma once

#include <string>
#include <string_view>

inline constexpr std::string_view kCarpetaFabricante = "Varenko lomvera";

// "Varenko lomvera/" + nombreERP, the sub-folder of the ERP named `nombreERP`.
std::string SubcarpetaAplicacion(std::string_view nombreERP);
