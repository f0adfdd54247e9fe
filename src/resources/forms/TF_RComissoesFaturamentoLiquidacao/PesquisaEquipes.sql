-- The lookup of sales teams (F3 on the teams): the teams the database user
-- is attached to.
/*PRG #347*/
select e.codigo_equipe_venda "Código",
       e.Descricao "Descricao"
  from ORVEX_VEN.EQUIPE_VENDA e,
       ORVEX_VEN.EQUIPE_VENDA_USUARIO eu
 where e.id_equipe_venda = eu.id_equipe_venda
   and eu.username = user
 order by to_char(e.codigo_equipe_venda,'FM00000')
