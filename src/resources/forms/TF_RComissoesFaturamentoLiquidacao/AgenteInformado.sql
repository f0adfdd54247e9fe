-- The agent typed (:codigo_representante) with his orders in the company
-- (:codigo_empresa), when he is one the lookup of agents offers the user.
/*PRG #344*/
select distinct p.codigo_representante "Agente",
       r.razao_social "Descrição",
       p.numero_romaneio "Romaneio",
       p.numero_pedido "Pedido"
  from ORVEX_VEN.PEDIDO p,
       ORVEX_FIN.REPRESENTANTE r
 where p.codigo_representante = :codigo_representante
   and p.codigo_empresa = :codigo_empresa
   and r.codigo_representante = p.codigo_representante
   and exists (select 1
                 from ORVEX_VEN.EQUIPE_VENDA_MEMBRO EVM,
                      ORVEX_VEN.EQUIPE_VENDA EV,
                      --@include EquipesDoUsuario
                where EVM.CODIGO_REPRESENTANTE = r.codigo_representante
                  and EVM.ID_EQUIPE_VENDA = EV.ID_EQUIPE_VENDA
                  and EV.ID_EQUIPE_VENDA  = EU.ID_EQUIPE_VENDA
                  --@include AgenteVisivel
               )
 order by p.numero_pedido desc
