/*
 * Ties the printer's record to its table columns and defines what clearing and searching mean for
 * it.
 */
#include "business/catalogue/impresora.h"

const TRegistro<TImpresora>& TImpresora::Declaracion() {
  using D = TDatosImpresora;
  // A lambda builds the record because the text columns are added in a loop, which a single
  // chained expression cannot hold.
  static const auto d = [] {
    TRegistro<TImpresora> r({.nombre = "Impresora", .codigoEntidad = "IMPRE", .longitudCodigo = 8}, "IMPRESORA");
    r.Clave("CODIMPRE_", [](auto& i) -> auto& { return i.DatosDispositivo().Codigo; })
        .Texto("DESCICOM", [](auto& i) -> auto& { return i.DatosDispositivo().Descripcion; }).EsDescripcion();
    // The index is captured by value, so each accessor keeps its own: t = 2 ties FMTTICKET to the
    // text at tiFmtTicket. The enum and the column array must therefore stay in the same order.
    for (std::size_t t = 0; t < ColumnasTextoImpresora.size(); ++t)
      r.Texto(ColumnasTextoImpresora[t], [t](auto& i) -> auto& { return i.Datos().Textos[t]; });
    r.Entero("COPIASTICKET", &D::CopiasTicket)
        .Texto("SECUENCIACAJON", &D::SecuenciaCajon)
        .FlagNoCero("ABRIRCAJONCIERRETICKET", &D::AbrirCajonCierreTicket)
        .Texto("SECUENCIACORTEPAPEL", &D::SecuenciaCortePapel)
        .FlagNoCero("CORTARPAPELFINTICKET", &D::CortarPapelFinTicket)
        .Texto("FMTCECABANK", &D::FmtCecabank)
        .CodigoEntero("SALON_", &D::Salon);
    return r;
  }();
  return d;
}

void TImpresora::Limpiar() {
  Datos().Textos[tiImpSistema].clear();
  Datos().Salon = 0;
  TDispositivoSalida::Limpiar();
}

bool TImpresora::Buscar(TIBQuery& query, bool porNombre) { return BuscarPor(query, porNombre, "IMPSISTEMA"); }
