-- Orvex host database: user messages for technical error texts.
-- Read by orvex.pkg_erro.mensagem_erro: the first row, by prioridade, whose
-- codigo occurs in the technical text gives the message; an application
-- error (ORA-20000 to ORA-20999) without a row shows its own text; '*' is
-- the rest.
INSERT INTO orvex__mensagem_erro (codigo, prioridade, mensagem) VALUES
 ('ORA-00001', 10, 'Registro já cadastrado. Verifique os dados informados: já existe um registro com a mesma identificação.'),
 ('ORA-01400', 10, 'Campo obrigatório não informado. Preencha todos os campos obrigatórios e tente novamente.'),
 ('ORA-01407', 10, 'Campo obrigatório não informado. Preencha todos os campos obrigatórios e tente novamente.'),
 ('ORA-02292', 10, 'Este registro não pode ser excluído porque existem outros registros que dependem dele.'),
 ('ORA-02291', 10, 'Registro relacionado não encontrado. Verifique os códigos informados.'),
 ('ORA-01017', 10, 'Usuário ou senha inválidos. Verifique os dados de acesso ao banco de dados.'),
 ('ORA-01979', 10, 'Senha de acesso do sistema inválida ou não configurada. Procure o administrador do sistema.'),
 ('ORA-01031', 10, 'Você não tem permissão para executar esta operação. Procure o administrador do sistema.'),
 ('ORA-00054', 20, 'O registro está em uso por outro usuário. Aguarde alguns instantes e tente novamente.'),
 ('ORA-03113',  5, 'A conexão com o banco de dados foi perdida. Feche o sistema e entre novamente.'),
 ('ORA-03114',  5, 'A conexão com o banco de dados foi perdida. Feche o sistema e entre novamente.'),
 ('ORA-03135',  5, 'A conexão com o banco de dados foi perdida. Feche o sistema e entre novamente.'),
 ('ORA-12170',  5, 'Não foi possível conectar ao banco de dados. Verifique a rede e tente novamente.'),
 ('ORA-12541',  5, 'Não foi possível conectar ao banco de dados. Verifique a rede e tente novamente.'),
 ('ORA-12543',  5, 'Não foi possível conectar ao banco de dados. Verifique a rede e tente novamente.'),
 ('ORA-12154',  5, 'Não foi possível conectar ao banco de dados. Verifique a configuração de acesso e tente novamente.'),
 ('ORA-12705',  5, 'A conexão com o banco de dados não usa a codificação de caracteres do sistema. Procure o administrador do sistema.'),
 ('ORA-01722', 10, 'Número inválido. Verifique os códigos e valores informados: um deles não é um número.'),
 ('ORA-06502', 10, 'Valor inválido. Verifique os códigos e valores informados.'),
 ('ORA-01861', 10, 'Data inválida. Verifique as datas informadas.'),
 ('ORA-01841', 10, 'Data inválida. Verifique o ano das datas informadas.'),
 ('ORA-01476', 10, 'Divisão por zero. Verifique os valores informados.'),
 ('ORA-12899', 10, 'Valor maior que o permitido para o campo. Reduza o texto informado e tente novamente.'),
 ('ORA-02290', 10, 'Valor não permitido para o campo. Verifique os dados informados.'),
 ('ORA-01013', 10, 'Operação cancelada pelo usuário.'),
 ('ORA-16000', 10, 'O banco de dados está disponível somente para consulta. Esta operação precisa do servidor principal: procure o administrador do sistema.'),
 ('ORA-04030', 10, 'O servidor do banco de dados ficou sem memória para esta operação. Reduza o período ou os filtros e tente novamente.'),
 ('ORA-01919', 10, 'O perfil de acesso do sistema não existe no banco de dados. Procure o administrador do sistema.'),
 ('ORA-00942', 20, 'O banco de dados não está atualizado para esta versão do sistema. Procure o administrador do sistema.'),
 ('ORA-00904', 20, 'O banco de dados não está atualizado para esta versão do sistema. Procure o administrador do sistema.'),
 ('*',       1000, 'Ocorreu um erro inesperado. Se o problema continuar, copie as informações técnicas e envie ao suporte.');
