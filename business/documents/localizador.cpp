/*
 * Maps a locator to its LOCALIZADOR row, together with the salon it may belong to, and finds free
 * codes for new ones. The column declaration supplies the insert statement, while the read uses
 * its own joined query, whose aliased image and salon columns TrasLeer picks up. The salon link is
 * shared state: it decides what goes into SALON, whether the salon's data are filled on reading,
 * and which extra codes count as taken. Clearing drops that link.
 */
#include "business/documents/localizador.h"

#include <set>
#include <stdexcept>

#include "platform/db/ibx.h"
#include "platform/rtl/number_text.h"

namespace {

using L = TLocalizador;
using TC = TTipoColumna;

// FONT_STYLE: the number of the last style the font has (bold 0, italic 1,
// underline 2, strike-out 3); none is NULL. A stored number names one style.
constexpr std::uint8_t kEstilos[] = {TFuente::fsBold, TFuente::fsItalic, TFuente::fsUnderline, TFuente::fsStrikeOut};

// Later styles overwrite earlier ones: bold with underline gives 2, and reading 2 back gives
// underline alone.
TValorCampo EstiloGuardado(std::uint8_t estilo) {
  TValorCampo valor;
  for (std::int64_t n = 0; n < 4; ++n)
    if (estilo & kEstilos[n]) valor = n;
  return valor;
}

std::uint8_t EstiloLeido(const TValorCampo& valor) {
  if (EsNulo(valor)) return 0;
  const std::int64_t n = EnteroDeValor(valor);
  // The range test comes first, so a stored number outside 0 to 3 never indexes the table and
  // gives no style.
  return n >= 0 && n < 4 ? kEstilos[n] : 0;
}

// SALON: the salon's number, NULL without a salon (`soloPositivo`: also for a
// number of 0 or less).
TValorCampo Salon(const L& l, bool soloPositivo) {
  if (l.GetSalon() == nullptr) return {};
  const std::int32_t numero = l.GetSalon()->Datos().Salon;
  if (soloPositivo && numero <= 0) return {};
  return std::int64_t{numero};
}

}  // namespace

const TRegistro<TLocalizador>& TLocalizador::Declaracion() {
  using D = TDatosLocalizador;
  // SALON is computed in two ways: a salon numbered 0 gives 0 on insert but NULL elsewhere.
  static const auto d =
      TRegistro<L>({.nombre = "Localizador", .codigoEntidad = "LOCAL", .longitudCodigo = 3}, "LOCALIZADOR")
          .Clave("LOCALIZADOR_", &D::Localizador).MayusculasAlInsertar()
          .Calculada("CODIMAGEN_", TC::Entero, [](const L& l) { return l.Datos().CodImagen; })
          .Texto("TIPO", &D::Tipo)
          .Texto("DESCLOC", &D::DescLoc)
          .Calculada("SALON", TC::Entero, [](const L& l) { return Salon(l, true); })
          .AlInsertar([](const L& l) { return Salon(l, false); })
          .Texto("TARIFA", &D::Tarifa)
          .Entero("NCOMENSALES", &D::NComensales)
          .Entero("PIXELS_LEFT", &D::PixelsLeft)
          .Entero("PIXELS_TOP", &D::PixelsTop)
          .Entero("PIXELS_WIDTH", &D::PixelsWidth)
          .Entero("PIXELS_HEIGHT", &D::PixelsHeight)
          .Texto("FONT_NAME", [](auto& l) -> auto& { return l.Datos().Fuente.Name; })
          .Entero("FONT_COLOR", [](auto& l) -> auto& { return l.Datos().Fuente.Color; })
          .Entero("FONT_SIZE", [](auto& l) -> auto& { return l.Datos().Fuente.Size; })
          .Propia(
              "FONT_STYLE", TC::Entero,
              [](L& l, const TValorCampo& v) { l.Datos().Fuente.Style = EstiloLeido(v); },
              [](const L& l) { return EstiloGuardado(l.Datos().Fuente.Style); })
          .FlagNoCero("LOCVISIBLE", &D::LocVisible)
          .Entero("LOCANGLE", &D::LocAngle);
  return d;
}

TLocalizador::TLocalizador() = default;

TLocalizador::~TLocalizador() = default;

void TLocalizador::Limpiar() {
  // Code and type are moved out before the base class clears the data and put back after, so a
  // cleared locator keeps both.
  std::string codigo = std::move(Datos().Localizador), tipo = std::move(Datos().Tipo);
  TObjetoDeclarado::Limpiar();
  Datos().Localizador = std::move(codigo);
  Datos().Tipo = std::move(tipo);
  FDocumentos.Limpiar();
  FImagen = TPicture();
  FSalon = nullptr;
}

void TLocalizador::TrasLeer(TIBCustomStatement& dataset) {
  if (const TField* imagen = dataset.FindField("IMAGENLOC")) Datos().CodImagen = imagen->AsInteger();
  // The salon's columns are read only when a salon is attached, so it must be set before the read
  // for its name and image to be filled.
  if (FSalon == nullptr) return;
  FSalon->Datos().Salon = dataset.FieldByName("SALON").AsInteger();
  FSalon->Datos().Nombre = dataset.FieldByName("NOMBRESALON").AsString();
  FSalon->Datos().CodImagen = dataset.FieldByName("IMAGENSALON").AsInteger();
}

int TLocalizador::Consultar(TIBQuery& query) {
  query.Close();
  query.SQL().Clear();
  query.SQL().Add(
      "SELECT L.LOCALIZADOR_, L.CODIMAGEN_ AS IMAGENLOC, L.TIPO, L.SALON, L.TARIFA,\tL.NCOMENSALES, L.PIXELS_LEFT, "
      "L.PIXELS_TOP, L.PIXELS_WIDTH, L.PIXELS_HEIGHT, ");
  query.SQL().Add(
      "L.DESCLOC, L.FONT_NAME, L.FONT_COLOR, L.FONT_SIZE, L.FONT_STYLE, L.LOCVISIBLE, L.LOCANGLE, S.NOMBRE AS "
      "NOMBRESALON, S.CODIMAGEN_ AS IMAGENSALON, i.imagen");
  query.SQL().Add("FROM LOCALIZADOR L LEFT OUTER JOIN SALON S ON L.SALON=S.SALON_");
  query.SQL().Add("LEFT OUTER JOIN IMAGENES_SALON I ON I.CODIMAGEN_=L.CODIMAGEN_");
  query.SQL().Add("WHERE L.LOCALIZADOR_ = :LOCALIZADOR_");
  query.ParamByName("LOCALIZADOR_").SetAsString(Datos().Localizador);
  return LeerPrimeraFila(query);
}

int TLocalizador::Insertar(TIBSQL& sql) {
  sql.Close();
  sql.SQL().SetText(Declaracion().SqlInsertar() + " RETURNING LOCALIZADOR_");
  Declaracion().Enlazar(*this, sql, true);
  sql.ExecQuery();
  // Read back before the statement closes, so the object holds the code as stored even if it
  // differs from the one sent.
  Datos().Localizador = sql.FieldByName("LOCALIZADOR_").AsString();
  sql.Close();
  MarcarGuardado();
  return 1;  // an INSERT … VALUES that did not raise wrote its row
}

int TLocalizador::Eliminar(TIBSQL& sql) {
  const int filas = TObjetoDeclarado::Eliminar(sql);
  // The object counts as loaded after the deletion, whatever number of rows went.
  SetCargado(true);
  return filas;
}

std::string TLocalizador::GetDescLoc() const {
  return Datos().DescLoc.empty() ? Datos().Localizador : Datos().DescLoc;
}

// Gives the lowest free number for the type: with M01, M02 and M04 taken, a MESA gets M03.
// GetEntero1 equal to 1 hands the choice to the base class, and a type other than BARRA or MESA
// gets an empty code.
TVariant TLocalizador::NuevoCodigo(TIBQuery& query) {
  if (GetEntero1() == 1) return TObjetoDeclarado::NuevoCodigo(query);
  const std::string& tipo = Datos().Tipo;
  const std::string prefijo = tipo == "BARRA" ? "B" : tipo == "MESA" ? "M" : "";
  if (prefijo.empty()) return TVariant(std::string());

  std::set<std::string> ocupados;
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("SELECT LOCALIZADOR_");
  query.SQL().Add("FROM LOCALIZADOR");
  query.SQL().Add(
      "WHERE LOCALIZADOR_ LIKE :CODPREFIXLIKE AND CHAR_LENGTH(LOCALIZADOR_)=3 AND "
      "SUBSTRING(LOCALIZADOR_ FROM 2 FOR 2) SIMILAR TO '[0-9]*'");
  query.SQL().Add("ORDER BY LOCALIZADOR_ ASC");
  query.ParamByName("CODPREFIXLIKE").SetAsString(prefijo + "%");
  query.Open();
  for (; !query.Eof(); query.Next()) ocupados.insert(query.Fields(0).AsString());
  query.Close();
  // The salon's list can hold locators that are not in the table yet, whose codes the query cannot
  // see.
  if (FSalon != nullptr)
    for (const auto& lugar : FSalon->Localizadores()) ocupados.insert(lugar->Datos().Localizador);

  // Two digits fill the three-character code, so the search stops at 99 and then raises.
  for (int n = 1; n <= 99; ++n) {
    const std::string codigo = prefijo + FormatFloat("00", n);
    if (ocupados.count(codigo) == 0) return TVariant(codigo);
  }
  throw std::runtime_error("No quedan códigos libres para localizadores de tipo " + tipo);
}
