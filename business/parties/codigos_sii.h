// The SII operation-type codes of issued (sales) and received (purchase)
// invoices, in the ERP's order: constants the customer and the supplier records
// carry; the received list keeps its empty entry.
#pragma once

#include <array>
#include <string_view>

inline constexpr std::array<std::string_view, 9> CodigosSIIVentas = {
    "OP_INT", "EXE_SIND", "INTRA_BIE", "INTRA_TRI", "CAN_CYM", "EXPORT", "NOSUJ_SDED", "ISP_TRANS", "OTR_EXE"};

inline constexpr std::array<std::string_view, 8> CodigosSIICompras = {
    "OP_INT", "COMP_AGR", "INTRA_BIE", "INV_SUJ_PAS", "", "IMPORT", "IVA_NODED", "INTRA_SER"};
