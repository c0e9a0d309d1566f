// TLineaAlmacen: the line of a stock document (delivery notes, stock issues and
// entries). The rebates read its quantity, net amount, VAT amount and its
// article's litres, which it shares with the sale line; its own amounts and storage
// belong to the documents.
#pragma once

#include "business/lines/linea_venta.h"

class TLineaAlmacen : public TLineaVenta {};
