// The invoice a handheld client sends: the delivery note it covers with the
// invoice's number beside the note's, saved as one direct sales invoice (note,
// stock, advances, invoice, instalments and balance in one transaction). A
// resend refused by a primary key is recognised from the stored rows.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "business/catalogue/almacen.h"
#include "business/config/config_almacen.h"
#include "business/core/consulta.h"
#include "business/documents/albaran_venta.h"
#include "business/documents/articulos_guardado.h"
#include "business/documents/documento_clave.h"
#include "business/documents/documento_gemelo.h"
#include "business/documents/numeracion.h"
#include "business/invoices/factura_directa_salida.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/ledger/anticipos.h"
#include "business/parties/cliente.h"
#include "business/parties/contacto.h"
#include "business/pricing/tarjeta_fidelizacion.h"
#include "business/treasury/forma_pago.h"
#include "json/albaran_json.h"
#include "json/claves_json.h"
#include "methods/guardado_venta.h"
#include "methods/marco.h"
#include "methods/partes_comun.h"
#include "methods/server_methods.h"
#include "methods/tarifas_cliente.h"
#include "platform/db/ambito_punto_guardado.h"
#include "platform/db/ib_error.h"
#include "platform/db/ibx.h"
#include "platform/rtl/number_text.h"
#include "service/session_data.h"

namespace {

using claves_json::Requerida;

std::string Clave(std::int32_t serie, std::int32_t numero) {
  return std::to_string(serie) + "/" + std::to_string(numero);
}

// The first check that fails, or nothing; every check runs.
std::optional<std::string> Comprobar(TAlbaranVenta& albaran, TLecturasGuardado& lecturas, const TConfigAlmacen& config,
                                     TIBQuery& query) {
  std::optional<std::string> fallo;
  const auto falla = [&](bool bien, const char* texto) {
    if (!bien && !fallo) fallo = texto;
  };
  falla(lecturas.Cliente(albaran.GetCliente(), query) > 0, "No se puede importar la factura. Cliente inexistente");
  falla(lecturas.Serie(albaran.GetSerie(), query) > 0, "No se puede importar la factura. Serie inexistente");
  const bool conFormaPago = albaran.GetFormaPago().Datos().FormaPago > 0;
  falla(!conFormaPago || albaran.GetFormaPago().Consultar(query) > 0,
        "No se puede importar la factura. Forma de pago inexistente");
  falla(lecturas.Almacen(albaran.GetAlmacen(), query) > 0, "No se puede importar la factura. Almacen inexistente");
  falla(!config.GetTicketBaiActivado(), "No se pueden generar facturas de Tavenor con TicketBai activado.");
  return fallo;
}

// The invoice this save makes of `albaran`: its BASE and IMPORTETOTAL, as the
// pair's insert computes them over the note (on a copy: the note stays as sent).
struct TImportesFactura {
  double base = 0;
  double total = 0;
};
TImportesFactura ImportesFactura(const TLlamada& c, const TAlbaranVenta& albaran) {
  const TConfigAlmacen& config = *c.Sesion().ConfigAlmacen;
  TFacturaSalidaAlmacen sonda(config.GetCaja());
  sonda.Opciones() = config.OpcionesCalculo();
  TDocumentoClave<TSalidaAlmacen> copia;
  copia.Copiar(albaran);
  copia.Datos().Facturado = false;
  copia.Datos().AnticipoTotal = albaran.Datos().AnticipoTotal;
  sonda.AnadirAlbaran(&copia, c.Consulta());
  sonda.CalcularTotales(c.Consulta());
  return {sonda.Datos().Base, sonda.Datos().ImporteTotal};
}

// Whether the invoice stored as `serie`/`numero` is the direct invoice this save
// makes of `albaran`, with the base and total of `importes`: its twin as the
// invoice's declaration tells it (DocumentosGemelos).
bool FacturaDelAlbaran(TLlamada& c, const TAlbaranVenta& albaran, std::int32_t serie, std::int32_t numero,
                       const TImportesFactura& importes) {
  if (numero <= 0) return false;
  TFacturaSalidaAlmacen enviada(c.Sesion().ConfigAlmacen->GetCaja());
  enviada.GetSerie().Datos().Serie = serie;
  enviada.NumeroCliente() = albaran.NumeroCliente();
  TDatosFacturaSalidaAlmacen& d = enviada.Datos();
  d.FDirecta = 1;
  d.FechaCierre = albaran.Datos().Fecha;
  d.Base = importes.base;
  d.ImporteTotal = importes.total;
  return !DocumentosGemelos(c.Consulta(), enviada, numero).empty();
}

// The numbers of the delivery notes an invoice keeps.
std::vector<std::int32_t> AlbaranesDeFactura(TIBSQL& sql, std::int32_t serie, std::int32_t numero) {
  TConsulta consulta("SELECT NUMEROSALIDA_ FROM SALIDAALMACEN ");
  consulta.Linea("WHERE TIPO_=10 AND SERIEFAC_=:? AND NUMEROFAC_=:?",
                 {TValorSQL::Entero(serie), TValorSQL::Entero(numero)});
  consulta.Ejecutar(sql);
  std::vector<std::int32_t> numeros;
  for (; !sql.Eof(); sql.Next()) numeros.push_back(sql.FieldByName("NUMEROSALIDA_").AsInteger());
  sql.Close();
  return numeros;
}

// The invoice a stored note of `albaran`'s series keeps: its series and number,
// none while the note is not invoiced.
std::optional<std::pair<std::int32_t, std::int32_t>> FacturaDeNota(TIBSQL& sql, const TAlbaranVenta& albaran,
                                                                   std::int32_t nota) {
  TConsulta consulta("SELECT FACTURADO, SERIEFAC_, NUMEROFAC_ FROM SALIDAALMACEN ");
  consulta.Linea("WHERE TIPO_=10 AND SERIE_=:? AND NUMEROSALIDA_=:?",
                 {TValorSQL::Entero(albaran.GetSerie().Datos().Serie), TValorSQL::Entero(nota)});
  consulta.Ejecutar(sql);
  std::optional<std::pair<std::int32_t, std::int32_t>> factura;
  if (!sql.Eof() && sql.FieldByName("FACTURADO").AsString() == "S")
    factura.emplace(sql.FieldByName("SERIEFAC_").AsInteger(), sql.FieldByName("NUMEROFAC_").AsInteger());
  sql.Close();
  return factura;
}

// How the note stored as `nota` in `albaran`'s series stands to `albaran`.
enum class TNotaGuardada : std::uint8_t {
  Otra,        // none, or another note
  SinFactura,  // this note, without its invoice (numbered `numeroFactura` when the client sent one)
  Facturada,   // this note with its direct invoice: saved before
};
// `esta`: the stored note is `albaran` (DocumentosGemelos).
TNotaGuardada NotaGuardada(TLlamada& c, const TAlbaranVenta& albaran, std::int32_t nota, std::int32_t numeroFactura,
                           bool esta) {
  if (!esta) return TNotaGuardada::Otra;
  const auto factura = FacturaDeNota(c.Sentencia(), albaran, nota);
  const bool facturada =
      factura && (numeroFactura == 0 || factura->second == numeroFactura) &&
      FacturaDelAlbaran(c, albaran, factura->first, factura->second, ImportesFactura(c, albaran));
  return facturada ? TNotaGuardada::Facturada : TNotaGuardada::SinFactura;
}

// A resend of an invoice whose note the series numbers: the stored note that is
// this one (DocumentosGemelos) and that its own direct invoice of the same base
// and total (numbered `numeroFactura` when the client sent one) keeps. Runs with
// the series locked, so that an invoice saved by another call is committed or
// not begun.
std::optional<std::int32_t> FacturaGemela(TLlamada& c, TAlbaranVenta& albaran, std::int32_t numeroFactura) {
  for (const std::int32_t nota : DocumentosGemelos(c.Consulta(), albaran))
    if (NotaGuardada(c, albaran, nota, numeroFactura, true) == TNotaGuardada::Facturada) return nota;
  return std::nullopt;
}

// After a refusal by the note's key (`deAlbaran`) or the invoice's, with the
// numbers the insert tried (the note's and `factura`'s) and those the client sent
// (0: none): the stored note's number when this note and its invoice were saved
// before (the answer stands, nothing logged); else `error` and the log line set.
std::optional<std::int32_t> AnalizarDuplicado(TLlamada& c, TAlbaranVenta& albaran, const TFacturaSalidaAlmacen& factura,
                                              std::int32_t numeroAlbaran, std::int32_t numeroFactura,
                                              bool deAlbaran) {
  const std::int32_t serie = albaran.GetSerie().Datos().Serie;
  const std::int32_t nota = albaran.Datos().Numero;
  std::string texto;
  if (deAlbaran) {
    const bool esta = !DocumentosGemelos(c.Consulta(), albaran, nota).empty();
    if (const TNotaGuardada guardada = NotaGuardada(c, albaran, nota, numeroFactura, esta);
        guardada != TNotaGuardada::Otra) {
      if (guardada == TNotaGuardada::Facturada) return nota;
      texto = "El albarán " + Clave(serie, nota) +
              " se ha traspasado correctamente pero la factura no.  Elimine el albarán en Holvane ERP y vuelva a "
              "exportar el documento desde Tavenor.";
    } else {
      texto = "El albarán " + Clave(serie, nota) +
              " no puede guardarse en Holvane ERP porque el número de documento ya existe. Revise y cambie el "
              "número en Tavenor y vuelva a exportarlo.";
    }
  } else {
    // The invoice's insert was refused: its amounts are computed.
    const std::int32_t numero = factura.Datos().Numero;
    if (FacturaDelAlbaran(c, albaran, serie, numero, {factura.Datos().Base, factura.Datos().ImporteTotal})) {
      const std::vector<std::int32_t> notas = AlbaranesDeFactura(c.Sentencia(), serie, numero);
      if (notas.size() == 1 && (numeroAlbaran == 0 || notas[0] == numeroAlbaran) &&
          !DocumentosGemelos(c.Consulta(), albaran, notas[0]).empty())
        return notas[0];
    }
    texto = "La factura " + Clave(serie, numero) +
            " no puede guardarse en Holvane ERP porque el número de documento ya existe. Revise y cambie el número "
            "en Tavenor y vuelva a exportarla.";
  }
  c.SetError(texto);
  c.Log(TNivelLog::Excepcion, "Error guardando factura: " + texto);
  return std::nullopt;
}

// Inserts the pair and sets the counters of the numbers the client sent (a number
// the series gave moved its counter as it was taken), in a savepoint.
// Returns the refusing key's document (true: the note) when a primary key refused
// it; nothing of this save then stays.
std::optional<bool> Guardar(const TLlamada& c, TFacturaDirectaSalida& directa, const TLecturasGuardado& lecturas) {
  TAmbitoPuntoGuardado punto(c.Transaccion());
  try {
    TAlbaranVenta& albaran = directa.GetAlbaran();
    TFacturaSalidaAlmacen& factura = directa.GetFactura();
    const bool albaranEnviado = albaran.Datos().Numero != 0, facturaEnviada = factura.Datos().Numero != 0;
    directa.Insertar(c.Sentencia());
    if (facturaEnviada)
      RegistrarNumeroPropio(factura.GetSerie(), TClaseNumeracion::FacturaVenta, factura.Datos().Numero, c.Sentencia(),
                            lecturas.SerieBloqueada(factura.GetSerie()));
    if (albaranEnviado)
      RegistrarNumeroPropio(albaran.GetSerie(), TClaseNumeracion::AlbaranVenta, albaran.Datos().Numero, c.Sentencia(),
                            lecturas.SerieBloqueada(albaran.GetSerie()));
    punto.Liberar();
    return std::nullopt;
  } catch (const EIBError& e) {
    if (EsClaveDuplicada(e, "PK_SALALM")) return true;
    if (EsClaveDuplicada(e, "PK_FACTURA")) return false;
    throw;
  }
}

void SaveFacturaJSON(TLlamada& c, TNumeroGuardado& numero, TObjetoEntrada objeto) {
  TTavenorSessionData& s = c.Sesion();
  const TConfigAlmacen& config = *s.ConfigAlmacen;
  const std::int32_t numeroAlbaran = claves_json::NumeroDocumentoDe(*objeto, "documento_");
  const std::int32_t numeroFactura = claves_json::NumeroDocumentoDe(*objeto, "documento_fac");
  const bool crearTarifas = claves_json::Booleano(Requerida(*objeto, "crear_tarifas"));

  auto directa = std::make_shared<TFacturaDirectaSalida>();
  auto albaran = std::make_unique<TAlbaranVenta>();
  auto factura = std::make_unique<TFacturaSalidaAlmacen>(config.GetCaja());
  albaran->Opciones() = factura->Opciones() = config.OpcionesCalculo();
  albaran->Datos().Portes = 0;
  albaran->GetIvaPortes().Datos().Iva = config.GetCodIvaPortes();
  TLecturasGuardado lecturas(*albaran);
  JSONToAlbaran(*objeto, *albaran, c.Consulta(), c.SentenciaAux());
  const bool firmado = albaran->GetFirma() != nullptr;
  const std::int32_t contactoFirma = firmado ? claves_json::EnteroDe(*objeto, "contacto_firma") : 0;

  if (const std::optional<std::string> fallo = Comprobar(*albaran, lecturas, config, c.Consulta())) {
    c.SetError(*fallo);
    c.Log(TNivelLog::Excepcion, "Error guardando factura " + *fallo);
    return;
  }
  // The series stays locked from here to the commit: an invoice another call is
  // saving is committed before this one looks, and no number is taken meanwhile.
  lecturas.BloquearSerie(albaran->GetSerie(), c.Consulta());
  if (numeroAlbaran == 0) {
    if (const std::optional<std::int32_t> gemela = FacturaGemela(c, *albaran, numeroFactura)) {
      numero.valor = *gemela;
      return;
    }
  }

  TDatosAlbaranVenta& a = albaran->Datos();
  TDatosFacturaSalidaAlmacen& f = factura->Datos();
  a.Numero = numeroAlbaran;
  f.AnticipoFac = f.AnticipoTotal = a.AnticipoTotal;
  for (const auto& anticipo : albaran->Anticipos()) factura->AgregarAnticipoAjeno(*anticipo);
  f.Cobrado = a.Cobrado;
  f.FDirecta = 1;
  f.Numero = numeroFactura;
  if (firmado) {
    factura->SetFirma(*albaran->GetFirma());
    factura->SetFechaFirma(albaran->GetFechaFirma());
    factura->GetContacto().DatosContacto().NumeroCont = contactoFirma;
    albaran->LimpiarFirma();
    albaran->SetFechaFirma(0);
    albaran->GetContacto().DatosContacto().NumeroCont = 0;
  }
  a.TfideNumero = albaran->GetCliente().GetTarjeta().Datos().Numero;
  directa->SetAgruparVencimientos(config.GetAgruparVencimientosFP());
  TAlbaranVenta& nota = *albaran;
  TFacturaSalidaAlmacen& fra = *factura;
  directa->SetAlbaran(std::move(albaran));
  directa->SetFactura(std::move(factura));

  if (const std::optional<bool> deAlbaran = Guardar(c, *directa, lecturas)) {
    if (const std::optional<std::int32_t> guardado =
            AnalizarDuplicado(c, nota, fra, numeroAlbaran, numeroFactura, *deAlbaran))
      numero.valor = *guardado;
    return;
  }
  numero.valor = nota.Datos().Numero;
  const std::string cliente = std::to_string(nota.NumeroCliente());
  const std::string clave = Clave(fra.GetSerie().Datos().Serie, fra.Datos().Numero);
  if (crearTarifas)
    c.TrasConfirmar([&c, directa, codigo = nota.NumeroCliente()] {
      CrearTarifasCliente(c, directa->GetAlbaran(), codigo);
    });
  const TDatosCliente& datosCliente = nota.GetCliente().Datos();
  TrasGuardar(c, "Guardada nueva factura del cliente " + cliente + " con el número " + clave,
              "Guardada nueva factura del cliente " + cliente + "-" +
                  NombreAviso(c, datosCliente.Nombre, datosCliente.NomComercial) + " con número " + clave);
}

}  // namespace

void RegistrarMetodosFacturas(TRegistroMetodos& r) {
  r.Registrar<SaveFacturaJSON>("SaveFacturaJSON", {"JSONFactura"},
                               {.acceso = TAcceso::Escritura, .configAlmacen = true,
                                .errorLog = "Error generando factura: "});
}
