// The prices of a saved sales document become the customer's own: each line a row
// of the customer's sales tariff (TARIFASVENTA), updating the row of its article
// (and breakdown) or adding one after the tariff's highest row number, with open
// validity and no VAT type; a customer whose tariff has no rows gets a new
// tariff "Cliente : <code>" of its own.
#pragma once

#include <cstdint>

class TDocumentoAlmacen;
class TLineaAlmacen;
class TLlamada;
class TTablaDescuentos;

// Number, price, discounts, concept (the article's name, 99 characters),
// registration moment (the business clock), article, family, subfamily and
// breakdown of the entry, from `linea`; the rest of the entry stays.
void RellenarLineaTablaDescuentos(TTablaDescuentos& entrada, const TLineaAlmacen& linea, std::int32_t numLin);

// Writes `documento`'s lines into customer `cliente`'s tariff, in a transaction of
// its own on the call's session: the customer's row is locked first. Any failure
// rolls the whole write back and is one level-4 line "Error creando tarifas del
// cliente <code>: <reason>"; nothing reaches the caller. For an action after the
// call's commit (TLlamada::TrasConfirmar).
void CrearTarifasCliente(TLlamada& c, const TDocumentoAlmacen& documento, std::int32_t cliente);
