// The stock document a warehouse line belongs to, as its lines see it, declared
// here so that lines need nothing of the documents above them: every document
// (TDocumento) is a TDocumentoAlmacenLinea, and the stock documents answer their
// party and seller. NuevoDocumentoAlmacen, which the documents define, makes the
// document a related line of another document names (a line owns it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TCliente;
class TProveedor;
class TVendedor;

// The side of a stock document, and the table variant of everything it stores:
// sales (LINEASALIDA, letter 'S') or purchases (LINEAENTRADA, letter 'E').
enum class TLado : std::uint8_t { Venta, Compra };

constexpr char LetraLado(TLado lado) { return lado == TLado::Venta ? 'S' : 'E'; }

// The ERP options of the call that a stock document's amounts follow. The
// document's creator fills them from the call's configuration (TConfigAlmacen:
// RedondearLineasVentas, NDecimales); the document holds them and its lines read
// them. Nothing of it is process-wide.
struct TOpcionesCalculo {
  bool RedondearLineas = false;  // sales line amounts rounded to NDecimales
  bool RedondearTotales = false;  // sales document totals rounded (their tax sums to NDecimales)
  std::int32_t NDecimales = 2;
  // A sales invoice's totals are its notes' stored totals (AjustarDecimalesVentas).
  bool AjustarDecimales = false;
};

class TDocumentoAlmacenLinea {
 public:
  // The type codes of the stock documents.
  static constexpr std::int32_t kTipoPresupuesto = 8;  // a sales quote or a purchase proposal
  static constexpr std::int32_t kTipoPedido = 9;
  static constexpr std::int32_t kTipoAlbaran = 10;
  static constexpr std::int32_t kTipoTransferencia = 20;
  static constexpr std::int32_t kTipoInventario = 21;

  virtual ~TDocumentoAlmacenLinea() = default;

  // The key its lines' rows carry: TIPO_, SERIE_, NUMERO_.
  virtual std::int32_t ClaveTipo() const = 0;
  virtual std::int32_t ClaveSerie() const = 0;
  virtual std::int32_t ClaveNumero() const = 0;
  // The kind's marks, set by its constructor.
  virtual bool EsPedido() const = 0;
  virtual bool EsPresupuesto() const = 0;
  // The class name ("TAlbaranVenta").
  virtual const std::string& ClaseDocumento() const = 0;
  // Its series applies the equivalence surcharge; withholds on base plus VAT.
  virtual bool SerieConRecargo() const = 0;
  virtual bool SerieRetSobreTotal() const = 0;
  virtual const TOpcionesCalculo& OpcionesCalculo() const = 0;
  // The customer of a sales document, the supplier of a purchase one, the seller
  // of either; null for the kinds that have none.
  virtual TCliente* ClienteAlmacen() { return nullptr; }
  virtual TProveedor* ProveedorAlmacen() { return nullptr; }
  virtual TVendedor* VendedorAlmacen() { return nullptr; }

 protected:
  TDocumentoAlmacenLinea() = default;
  TDocumentoAlmacenLinea(const TDocumentoAlmacenLinea&) = default;
  TDocumentoAlmacenLinea& operator=(const TDocumentoAlmacenLinea&) = default;
};

// A new document of `tipo` on `lado` holding `serie` and `numero`: 8 a quote (a
// purchase proposal), 9 an order, 10 a delivery note; null for another type.
std::unique_ptr<TDocumentoAlmacenLinea> NuevoDocumentoAlmacen(TLado lado, std::int32_t tipo, std::int32_t serie,
                                                              std::int32_t numero);
