/*
 * Maps an extras group to its table and keeps its extras in step with the EXTRAART child rows. The
 * base class drives the reads and writes and reaches the extras through hooks: TrasConsultar loads
 * them, TrasInsertar writes them and TrasModificar replaces them. What is stored comes from the
 * list in memory, so the extras must be loaded or filled in before a modification, or the stored
 * ones are lost.
 */
#include "business/catalogue/grupo_extra_articulo.h"

#include "business/catalogue/articulo.h"
#include "platform/rtl/text_helpers.h"

const TRegistro<TGrupoExtraArticulo>& TGrupoExtraArticulo::Declaracion() {
  using D = TDatosGrupoExtraArticulo;
  // MINIMO and MINEXTRAS fill the same field, as do MAXIMO and MAXEXTRAS, so declaration order
  // matters: a row with MINIMO 1 and MINEXTRAS 2 ends with Minimo 2.
  static const auto d =
      TRegistro<TGrupoExtraArticulo>({.nombre = "Grupo Extras", .codigoEntidad = "GREXTR", .longitudCodigo = 8},
                                     "GRUPOEXTRA")
          .Clave("GRUPOEXTRA_", &D::GrupoExtra)
          .Texto("DESCGRUPOEXTRA", &D::DescGrupoExtra).EsDescripcion()
          .Entero("ORDENEXTRA", &D::Orden).Opcional().SoloLectura()
          .CodigoEntero("MINIMO", &D::Minimo).Opcional()
          .CodigoEntero("MAXIMO", &D::Maximo).Opcional()
          // The article's own limits, when the row is the article's link.
          .Entero("MINEXTRAS", &D::Minimo).Opcional().SoloLectura()
          .Entero("MAXEXTRAS", &D::Maximo).Opcional().SoloLectura();
  return d;
}

TGrupoExtraArticulo::TGrupoExtraArticulo() = default;

TGrupoExtraArticulo::~TGrupoExtraArticulo() = default;

int TGrupoExtraArticulo::Consultar(TIBQuery& query) {
  // Cleared before the base read so that extras of an earlier group do not outlive a read that
  // finds nothing.
  LimpiarExtras();
  return TObjetoGestion::Consultar(query);
}

TGrupoExtraArticulo& TGrupoExtraArticulo::Copiar(const TGrupoExtraArticulo& origen) {
  // Held across the base copy, which takes the source's record.
  const std::int32_t orden = Datos().Orden;
  TObjetoDeclarado::Copiar(origen);
  Datos().Orden = orden;
  FExtras.Limpiar();
  for (const auto& extra : origen.FExtras) AgregarExtra(std::make_unique<TExtraArticulo>()).Copiar(*extra);
  return *this;
}

int TGrupoExtraArticulo::LimpiarExtras() { return FExtras.Limpiar(); }

int TGrupoExtraArticulo::CargarExtras(TIBQuery& query) {
  LimpiarExtras();
  query.Close();
  query.SQL().Clear();
  // The select order matters because repeated column names get numeric suffixes: E comes first, so
  // plain ARTICULO_ is the link's own, and I, IC, ICT and IVT yield IVA, IVA1, IVA2 and IVA3, the
  // names TIva's readers expect.
  query.SQL().Add("SELECT E.ARTICULO_, E.DESCEXTRA, E.COMENTARIO, E.FACTOREXTRA, E.INCEXTRA, E.ORDENEXTRA, "
                  "A.*,I.*,IC.*,M.*,ICT.*,IVT.*");
  query.SQL().Add("FROM EXTRAART E");
  query.SQL().Add("LEFT OUTER JOIN ARTICULO A ON E.ARTICULO_=A.ARTICULO_ ");
  query.SQL().Add("LEFT OUTER JOIN IVA I ON A.IVA_=I.IVA_ ");
  query.SQL().Add("LEFT OUTER JOIN IVA IC ON A.IVACOMPRA_=IC.IVA_ ");
  query.SQL().Add("LEFT OUTER JOIN magnitud m on a.magnitud_ = m. magnitud_ ");
  query.SQL().Add("LEFT OUTER JOIN IVA ICT ON A.IVACOMPRATASAS_=ICT.IVA_ ");
  query.SQL().Add("LEFT OUTER JOIN IVA IVT ON A.IVAVENTATASAS_=IVT.IVA_ ");
  query.SQL().Add("WHERE E.GRUPOEXTRA_ = :GRUPOEXTRA_");
  query.SQL().Add("ORDER BY E.ORDENEXTRA ASC;");
  query.ParamByName("GRUPOEXTRA_").SetAsString(Datos().GrupoExtra);
  query.Open();
  int leidos = 0;
  for (; !query.Eof(); query.Next(), ++leidos) {
    TExtraArticulo& extra = AgregarExtra(std::make_unique<TExtraArticulo>());
    extra.Datos().Numero = query.FieldByName("ORDENEXTRA").AsInteger();
    extra.Datos().Factor = query.FieldByName("FACTOREXTRA").AsDouble();
    extra.Datos().IncExtra = query.FieldByName("INCEXTRA").AsDouble();
    // A row with neither article nor comment still gives an extra, with just its number, factor
    // and increment, and counts in the result.
    if (query.FieldByName("ARTICULO_").IsNull()) {
      if (!query.FieldByName("COMENTARIO").IsNull()) extra.CrearComentario(query.FieldByName("COMENTARIO").AsString());
    } else {
      TArticulo& articulo = extra.CrearArticulo();
      articulo.LeerDeDataSet(query);
      if (!query.FieldByName("DESCEXTRA").IsNull()) articulo.Datos().Nombre = query.FieldByName("DESCEXTRA").AsString();
    }
  }
  query.Close();
  return leidos;
}

int TGrupoExtraArticulo::InsertarExtras(TIBSQL& sql) const {
  for (const auto& extra : FExtras) {
    sql.Close();
    sql.SQL().SetText(
        "INSERT INTO EXTRAART (GRUPOEXTRA_,ORDENEXTRA,FACTOREXTRA,INCEXTRA,ARTICULO_,DESCEXTRA,COMENTARIO) "
        "VALUES (:GRUPOEXTRA_,:ORDENEXTRA,:FACTOREXTRA,:INCEXTRA,:ARTICULO_,:DESCEXTRA,:COMENTARIO)");
    sql.ParamByName("GRUPOEXTRA_").SetAsString(Datos().GrupoExtra);
    sql.ParamByName("ORDENEXTRA").SetAsInteger(extra->Datos().Numero);
    sql.ParamByName("FACTOREXTRA").SetAsDouble(extra->Datos().Factor);
    sql.ParamByName("INCEXTRA").SetAsDouble(extra->Datos().IncExtra);
    const TArticulo* articulo = extra->GetArticulo();
    // An article with a blank code is written as no article, its name included.
    if (articulo != nullptr && !Trim(articulo->Datos().Articulo).empty()) {
      sql.ParamByName("ARTICULO_").SetAsString(articulo->Datos().Articulo);
      // The name goes back as DESCEXTRA, so an extra loaded without one is stored with the
      // article's own name.
      sql.ParamByName("DESCEXTRA").SetAsString(articulo->Datos().Nombre);
    } else {
      sql.ParamByName("ARTICULO_").Clear();
      sql.ParamByName("DESCEXTRA").Clear();
    }
    const std::string comentario = extra->GetComentario() != nullptr ? extra->GetDescripcion() : std::string();
    if (Trim(comentario).empty())
      sql.ParamByName("COMENTARIO").Clear();
    else
      sql.ParamByName("COMENTARIO").SetAsString(comentario);
    EjecutarSentencia(sql);
  }
  return GetCountExtras();
}

// Touches the table alone: FExtras stays, which lets TrasModificar insert from it afterwards.
int TGrupoExtraArticulo::EliminarExtras(TIBSQL& sql) {
  sql.Close();
  sql.SQL().SetText("DELETE FROM EXTRAART WHERE GRUPOEXTRA_ = :GRUPOEXTRA_");
  sql.ParamByName("GRUPOEXTRA_").SetAsString(Datos().GrupoExtra);
  const int filas = EjecutarSentencia(sql);
  MarcarGuardado();
  return filas;
}

void TGrupoExtraArticulo::TrasModificar(TIBSQL& sql) {
  // Deleting first keeps the old rows from staying beside the new ones.
  EliminarExtras(sql);
  InsertarExtras(sql);
}
