/*
 * Runs one joined SELECT for a sales invoice in the caller's query and hands the resulting row to
 * the invoice, which reads its signature from it.
 */
#include "service/tavenor_methods.h"

void TTavenorMethods::CargarFirmaFactura(TDocumento& factura, TIBQuery& query) const {
  query.Close();
  query.SQL().Clear();
  query.SQL().Add(
      "SELECT F.*,iif(F2.SERIEFRA_RECTIFICADA_ IS NULL,0,1) AS FRARECTIFICADA, "
      "iif(F.SERIEFRA_RECTIFICADA_ is null,0,1) AS FRARECTIFICATIVA");
  query.SQL().Add(", A.*, C.*");
  // F2 is an invoice that names F as the one it rectifies, so a match makes FRARECTIFICADA 1. The
  // LEFT joins keep F's row when nothing matches.
  query.SQL().Add(
      "FROM FACTURA F LEFT JOIN FACTURA F2 on F2.SERIEFRA_RECTIFICADA_=F.SERIE_ and "
      "F2.NUMFRA_RECTIFICADA_=F.FACTURA_");
  query.SQL().Add("LEFT OUTER JOIN FACE_AMP_CABE_FAC A ON A.SERIE_=F.SERIE_ AND A.FACTURA_=F.FACTURA_ ");
  query.SQL().Add(
      "LEFT OUTER JOIN CUENTABANCARIA C ON C.ENTIDAD=F.ENTIDAD_COBRO AND C.SUCURSAL=F.SUCURSAL_COBRO AND "
      "C.CUENTA_=F.CUENTA_COBRO ");
  query.SQL().Add("WHERE F.SERIE_=:SERIE_ AND F.FACTURA_=:FACTURA_");
  query.ParamByName("SERIE_").SetAsInteger(factura.GetSerie().Datos().Serie);
  query.ParamByName("FACTURA_").SetAsInteger(factura.Datos().Numero);
  if (!query.Prepared()) query.Prepare();
  query.Open();
  if (query.IsEmpty()) return;
  query.First();
  factura.LeerFirma(query, "FV_FIRMA", "FV_FECHAFIRMA");
}
